// progress-bench seed --db FILE [--players N]
//     fills the score table with N players (default 100,000) and their buckets, then times the
//     leaderboard page reads as the server answers them (its in-memory index), and the general
//     ordered query over the whole table for comparison.
// progress-bench load --db FILE --url http://HOST:PORT [--clients N] [--players N] [--rounds N]
//                    [--rate N]
//     logs N players in, records online wins for them in the database as the match functions
//     do, and submits their scores from N keep-alive clients at full speed (or offering N
//     requests per second in all); prints submissions per second and the latency percentiles,
//     then the same for leaderboard page reads.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "db/Query.h"
#include "progress/EntryString.h"
#include "progress/Progress.h"
#include "progress/RankBuckets.h"
#include "store/Sqlite.h"
#include "store/Store.h"

namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Runs one of two measurements, picked by the first argument; the options after it are read as
// pairs of name and value, and a last name without a value is ignored. Seeding writes a generated
// score table in one commit, loads it into a Progress object and times reads inside this process.
// The load run logs players in over HTTP, writes their wins straight into the database, and only
// then lets client threads send requests, each over its own connection. Both hand their latencies
// in microseconds to Report for the rate and percentiles.
std::map<std::string, std::string> Flags(int argc, char** argv) {
    std::map<std::string, std::string> flags;
    for (int i = 2; i + 1 < argc; i += 2)
        flags[argv[i]] = argv[i + 1];
    return flags;
}

std::string Flag(const std::map<std::string, std::string>& flags, const std::string& name,
                 const std::string& fallback) {
    auto it = flags.find(name);
    return it == flags.end() ? fallback : it->second;
}

// Sorts its own copy and needs at least one sample. The rate uses the wall time passed in, not the
// sum of the latencies, which would overlap when several threads send at once.
void Report(const char* what, std::vector<double> micros, double seconds) {
    std::sort(micros.begin(), micros.end());
    // Takes an existing sample at the rounded-down index, without interpolation. With 3 samples
    // p50 is index 1, and p99 is index 1 as well, since 0.99 * 2 = 1.98.
    auto at = [&](double q) { return micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    std::printf("%-28s %8zu in %6.2f s = %9.0f/s   p50 %8.3f ms   p99 %8.3f ms   max %8.3f ms\n",
                what, micros.size(), seconds, micros.size() / seconds, at(0.5) / 1000,
                at(0.99) / 1000, micros.back() / 1000);
}

// Runs f times times and reports each run's time.
template <class F>
void Time(const char* what, int times, F f) {
    std::vector<double> micros;
    auto start = Clock::now();
    for (int i = 0; i < times; ++i) {
        auto begin = Clock::now();
        f();
        micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    }
    Report(what, micros, std::chrono::duration<double>(Clock::now() - start).count());
}

// %22 is an encoded double quote. The query asks for the last ten entries up to the bound, the
// same page that Seed times as its first page.
const std::string kFirstPage = "?orderBy=%22score_br%22&endAt=%2299999_%22&limitToLast=10";

int Seed(const std::map<std::string, std::string>& flags) {
    auto players = std::stoi(Flag(flags, "--players", "100000"));
    auto store = server::store::OpenSqliteStore(Flag(flags, "--db", "progress.db"), 2);
    // A fixed seed, so repeated runs with the same build fill the table with the same ids and
    // scores.
    std::mt19937_64 random(1);
    std::geometric_distribution<int> scores(0.002);  // many low scores, a long tail
    server::progress::RankBuckets english, brazilian;
    server::store::TreeCommit commit;
    // Sixteen hexadecimal digits and the terminating zero.
    char id[17];
    for (int i = 0; i < players; ++i) {
        std::snprintf(id, sizeof id, "%016llX", static_cast<unsigned long long>(random()));
        // The distribution starts at 0 and averages 499, so adding 1 gives scores from 1 upwards
        // with a mean of 500.
        std::int64_t en = 1 + scores(random), br = 1 + scores(random);
        // There is no earlier score to leave, so the player is only added.
        english.Move(std::nullopt, en);
        brazilian.Move(std::nullopt, br);
        commit.writes.emplace_back(std::string("all_scores/") + id,
                                   json{{"name", "Player" + std::to_string(i)},
                                        {"score", server::progress::EntryString(en, 1000 + i)},
                                        {"score_br", server::progress::EntryString(br, 1000 + i)},
                                        {"avatar", "3"},
                                        {"badge", 0}});
    }
    // Runs after all players are in, because each Move can still change the buckets. Every bucket
    // gives two records under the same key, one below meta and one below buckets.
    for (auto [ranks, buckets] : {std::pair{"ranks/en", &english}, {"ranks/br", &brazilian}})
        for (auto& [min, b] : buckets->Buckets()) {
            auto key = server::progress::RankBuckets::Key(b.index);
            commit.writes.emplace_back(std::string(ranks) + "/meta/" + key,
                                       buckets->MetaRecord(b.index));
            commit.writes.emplace_back(std::string(ranks) + "/buckets/" + key,
                                       buckets->PlayersRecord(b.index));
        }
    // Started here so that the printed time covers the commit alone, not the generating of
    // players.
    auto start = Clock::now();
    store->CommitTrees({commit});
    std::printf("seeded %d players, %zu + %zu buckets in %.1f s\n", players,
                english.Buckets().size(), brazilian.Buckets().size(),
                std::chrono::duration<double>(Clock::now() - start).count());

    server::db::ChangeHub hub(*store);
    server::progress::Progress progress(*store, hub, {}, [] { return std::int64_t{0}; });
    start = Clock::now();
    // Has to come before the reads below, which are answered from what it loads.
    progress.Load();
    std::printf("server start-up read of the table: %.2f s\n",
                std::chrono::duration<double>(Clock::now() - start).count());
    auto first = server::db::Query::Parse(
        {{"orderBy", "\"score_br\""}, {"endAt", "\"99999_\""}, {"limitToLast", "10"}});
    // With scores averaging 500, this bound puts the page near the low end of the table.
    auto deep = server::db::Query::Parse(
        {{"orderBy", "\"score_br\""}, {"endAt", "\"00012_\""}, {"limitToLast", "10"}});
    // Pages the other way: the first ten entries from the bound upwards, ordered by the other
    // score field.
    auto up = server::db::Query::Parse(
        {{"orderBy", "\"score\""}, {"startAt", "\"00050_\""}, {"limitToFirst", "10"}});
    Time("page read, first page", 20000, [&] { progress.Read("all_scores", first); });
    Time("page read, deep page", 20000, [&] { progress.Read("all_scores", deep); });
    Time("page read, towards higher", 20000, [&] { progress.Read("all_scores", up); });
    auto byKey = server::db::Query::Parse({{"orderBy", "\"$key\""}});
    Time("rank bucket list read", 2000, [&] { progress.Read("ranks/br/meta", byKey); });
    // Reads the whole table from the store within the timed call, hence three runs instead of
    // thousands.
    Time("general query (no index)", 3, [&] { first.Apply(store->ReadTree("all_scores")); });
    return 0;
}

// One keep-alive connection, used by one thread.
class Client {
  public:
    // Resolves and connects at once, and throws if either fails, so a constructed client is ready
    // for Send.
    Client(const std::string& host, const std::string& port) : socket_(io_) {
        net::ip::tcp::resolver resolver(io_);
        net::connect(socket_, resolver.resolve(host, port));
    }
    // Blocks until the whole answer is read, so a connection has one request under way at a time.
    // An empty ticket leaves the authorization header out, as the login needs.
    std::pair<unsigned, std::string> Send(http::verb verb, const std::string& target,
                                          const std::string& body, const std::string& ticket) {
        // 11 stands for HTTP/1.1, which keeps the connection open between requests by default.
        http::request<http::string_body> request(verb, target, 11);
        request.set(http::field::host, "bench");
        request.set(http::field::content_type, "application/json");
        if (!ticket.empty())
            request.set("X-Authorization", ticket);
        request.body() = body;
        // Sets the content length from the body, so it has to follow the assignment of the body.
        request.prepare_payload();
        http::write(socket_, request);
        http::response<http::string_body> response;
        // The buffer belongs to the connection because a read may take in bytes beyond the current
        // answer, and the next read has to start with them.
        http::read(socket_, buffer_, response);
        return {response.result_int(), response.body()};
    }

  private:
    // Declared before the socket, which depends on it: members are built in this order and
    // destroyed in reverse.
    net::io_context io_;
    net::ip::tcp::socket socket_;
    boost::beast::flat_buffer buffer_;
};

struct Bencher {
    std::string ticket, id;
};

// Wins for every player, recorded as the match functions record outcomes.
void RecordWins(const std::string& db, const std::vector<Bencher>& players, int rounds) {
    server::store::sqlite::Connection c(db);
    // One transaction around all the inserts, since SQLite would otherwise commit each row
    // separately, which is far slower.
    server::store::sqlite::Transaction t(c);
    for (size_t p = 0; p < players.size(); ++p)
        for (int r = 0; r < rounds; ++r) {
            // ?2 stands both for the first player and for the winner, so one binding makes the
            // player win against the fixed opponent.
            auto s = c.Prepare(
                "INSERT INTO outcomes (match_id, rule_set, player_a, player_b, winner, reason, "
                "turns, time) VALUES (?1, 'Brazilian', ?2, 'FFFF', ?2, 'board', 30, ?3)");
            s.Bind(1, "bench-" + std::to_string(p) + "-" + std::to_string(r));
            s.Bind(2, players[p].id).Bind(3, std::int64_t{r});
            s.Run();
        }
    // Other connections to the database see the rows only from here on.
    t.Commit();
}

int Load(const std::map<std::string, std::string>& flags) {
    auto url = Flag(flags, "--url", "http://127.0.0.1:18490");
    auto hostPort = url.substr(url.find("//") + 2);
    auto host = hostPort.substr(0, hostPort.rfind(':'));
    auto port = hostPort.substr(hostPort.rfind(':') + 1);
    int clients = std::stoi(Flag(flags, "--clients", "32"));
    int count = std::stoi(Flag(flags, "--players", "2000"));
    int rounds = std::stoi(Flag(flags, "--rounds", "10"));
    double rate = std::stod(Flag(flags, "--rate", "0"));  // per second in all; 0: closed loop

    std::vector<Bencher> players(static_cast<size_t>(count));
    {
        // The logins run one after another over a single connection and are not timed. The scope
        // closes it before the load starts.
        Client c(host, port);
        for (int i = 0; i < count; ++i) {
            json body = {{"AndroidDeviceId", "bench-" + std::to_string(i)},
                         {"CreateAccount", true}};
            auto [status, reply] =
                c.Send(http::verb::post, "/Client/LoginWithAndroidDeviceID", body.dump(), "");
            auto data = json::parse(reply)["data"];
            // A reply without these two strings throws, which main reports before it returns 1.
            players[static_cast<size_t>(i)] = {data["SessionTicket"], data["PlayFabId"]};
        }
    }
    // The wins bypass the server, so --db has to name the database file that the server at --url
    // works on.
    RecordWins(Flag(flags, "--db", "progress.db"), players, rounds);

    // With a rate, each client sends on its own fixed schedule and a latency counts from the
    // planned send, so a slow answer is not hidden by the requests it delayed.
    auto run = [&](const char* what, int rounds, auto request) {
        // One list per thread, so adding a sample needs no lock. The lists are merged after all
        // threads have been joined.
        std::vector<std::vector<double>> micros(static_cast<size_t>(clients));
        std::atomic<int> failures = 0;
        auto start = Clock::now();
        // The time between two sends of one client: 32 clients at 1,000 requests per second send
        // every 32 ms each. Without a rate it is zero, the planned time stays at the start, and
        // the sleep returns at once.
        const auto interval = std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(rate > 0 ? clients / rate : 0));
        std::vector<std::thread> threads;
        for (int t = 0; t < clients; ++t)
            threads.emplace_back([&, t] {
                Client c(host, port);
                // Spreads the clients evenly over one interval; in the same example each starts 1
                // ms after the one before.
                auto planned = start + interval * t / clients;
                // Thread t takes players t, t + clients, t + 2 * clients and so on. No two threads
                // share a player, and a player's rounds are sent in order.
                for (int r = 0; r < rounds; ++r)
                    for (int p = t; p < count; p += clients) {
                        std::this_thread::sleep_until(planned);
                        auto begin = rate > 0 ? planned : Clock::now();
                        planned += interval;
                        // Any status but 200 counts as a failure, yet its latency still enters the
                        // percentiles.
                        if (request(c, players[static_cast<size_t>(p)], r) != 200)
                            ++failures;
                        micros[static_cast<size_t>(t)].push_back(
                            std::chrono::duration<double, std::micro>(Clock::now() - begin)
                                .count());
                    }
            });
        for (auto& thread : threads)
            thread.join();
        auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> all;
        for (auto& m : micros)
            all.insert(all.end(), m.begin(), m.end());
        Report(what, all, seconds);
        if (failures)
            std::printf("  %d failed\n", failures.load());
    };
    // The submitted score grows by 2 per round, so round 0 sends 2 and round 9 sends 20.
    // RecordWins has stored one win per player for each of these rounds.
    run("score submissions", rounds, [](Client& c, const Bencher& p, int round) {
        json body = {{"data",
                      {{"ID", p.id},
                       {"score", server::progress::EntryString(2 * (round + 1), 0)},
                       {"RuleSet", 0}}}};
        return c.Send(http::verb::post, "/functions/UpdateScore", body.dump(), p.ticket).first;
    });
    run("leaderboard page reads", rounds, [](Client& c, const Bencher& p, int) {
        return c.Send(http::verb::get, "/db/all_scores.json" + kFirstPage, "", p.ticket).first;
    });
    // A single round, so each player asks once: 2,000 reads with the default player count, against
    // 20,000 in the runs above.
    run("rank bucket list reads", 1, [](Client& c, const Bencher& p, int) {
        return c.Send(http::verb::get, "/db/ranks/br/meta.json?orderBy=%22$key%22", "", p.ticket)
            .first;
    });
    return 0;
}

}  // namespace

// Returns 0 after a finished run, 1 when an exception reaches it, such as an option that is not a
// number, and 2 with the usage text when the mode is absent or unknown.
int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "seed")
            return Seed(Flags(argc, argv));
        if (mode == "load")
            return Load(Flags(argc, argv));
    } catch (const std::exception& e) {
        std::cerr << "progress-bench: " << e.what() << "\n";
        return 1;
    }
    std::cerr << "usage: progress-bench seed --db FILE [--players N]\n"
                 "       progress-bench load --db FILE --url http://HOST:PORT [--clients N] "
                 "[--players N] [--rounds N] [--rate N]\n";
    return 2;
}
