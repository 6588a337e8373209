/*
 * Plays whole matches against the server with simulated players and reports latencies, refusals
 * and how many matches ran at once. Each Player is a chain of callbacks: log in, take a ticket,
 * poll until matched, prepare, then poll the shared data while turns are played, and back to a new
 * ticket at the end. Both sides keep their own board and apply every turn locally, which is how a
 * disagreement shows. A player, its connection and its Stats belong to one io_context run by one
 * thread, so only the running count is atomic.
 */
#include "MatchLoad.h"

#include <algorithm>
#include <atomic>
#include <boost/asio/steady_timer.hpp>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "Connection.h"
#include "match/Referee.h"
#include "rules/MoveText.h"

namespace loadgen {
namespace {

namespace net = boost::asio;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using server::match::Position;
using server::match::Step;

constexpr int kEmptyTurnLimit = 15;
constexpr double kTicketPollSeconds = 1;  // faster than the game: only the set-up waits on it
constexpr double kWaitingPollSeconds = 1.4;

// One per thread and written without a lock; RunMatchLoad reads it after the threads are joined.
struct Stats {
    std::vector<std::uint32_t> actionUs, pollUs;
    std::uint64_t refused = 0, failures = 0, ended = 0;
};

struct Shared {
    MatchLoadOptions options;
    net::ip::tcp::endpoint endpoint;
    Clock::time_point measureFrom, stopAt;
    std::atomic<int> running{0};  // players in a running match
};

// Called twice for a turn, for the starting squares and for the landings. A turn of two steps
// gives two entries in each text, joined by a semicolon, and the entries pair up by position.
std::string TurnText(const std::vector<Step>& steps, bool from) {
    std::string text;
    for (auto& s : steps) {
        if (!text.empty())
            text += ';';
        text += (from ? s.from : s.to).ToString();
    }
    return text;
}

class Player : public std::enable_shared_from_this<Player> {
  public:
    Player(net::io_context& io, std::shared_ptr<Connection> connection, Shared& shared,
           Stats& stats, int index)
        : shared_(shared),
          stats_(stats),
          index_(index),
          connection_(std::move(connection)),
          timer_(io),
          random_(static_cast<unsigned>(index)) {}

    void Start(Clock::duration delay) {
        After(std::chrono::duration<double>(delay).count(), [this] { Login(); });
    }

  private:
    using Handler = void (Player::*)(const json& data);

    bool Live() const { return Clock::now() < shared_.stopAt; }
    bool Measured(Clock::time_point sent) const {
        return sent >= shared_.measureFrom && Clock::now() < shared_.stopAt;
    }

    // All steps share one timer, and setting it cancels the wait already pending, whose handler
    // then gets an error and does nothing. A player thus has at most one next step scheduled here.
    // Nothing is scheduled after the stop time. The work captures a plain this, which self keeps
    // alive.
    void After(double seconds, std::function<void()> work) {
        if (!Live())
            return;
        timer_.expires_after(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
        timer_.async_wait([self = shared_from_this(), work](boost::system::error_code ec) {
            if (!ec)
                work();
        });
    }

    // A call whose answer's data goes to the handler; failures start the search over.
    void Call(const std::string& target, const json& body, Handler handler,
              std::vector<std::uint32_t>* latencies = nullptr) {
        if (!Live())
            return;
        connection_->Post(
            target, body.dump(), ticket_,
            [self = shared_from_this(), handler, latencies](
                unsigned status, const std::string& text, Clock::time_point sent) {
                // Only calls that pass a vector are timed, and only when sent after the ramp and
                // answered before the stop.
                if (latencies && self->Measured(sent))
                    latencies->push_back(static_cast<std::uint32_t>(
                        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - sent)
                            .count()));
                // EndMatch may itself send a MatchLeave. If that fails too, this runs again with
                // an empty match_, so no second leave is sent and only the wait for the next
                // search is renewed.
                if (status != 200) {
                    if (self->Measured(sent))
                        ++self->stats_.failures;
                    return self->EndMatch(false);
                }
                (self.get()->*handler)(json::parse(text, nullptr, false)["data"]);
            });
    }
    void Function(const std::string& name, const json& parameter, Handler handler,
                  std::vector<std::uint32_t>* latencies = nullptr) {
        Call("/CloudScript/ExecuteFunction",
             {{"FunctionName", name}, {"FunctionParameter", parameter}}, handler, latencies);
    }

    void Login() {
        // The device id depends on the index alone, so a player uses the same one at every login.
        Call("/Client/LoginWithAndroidDeviceID",
             {{"AndroidDeviceId", "load-" + std::to_string(index_)}, {"CreateAccount", true}},
             &Player::LoggedIn);
    }
    void LoggedIn(const json& data) {
        ticket_ = data.value("SessionTicket", "");
        id_ = data.value("PlayFabId", "");
        entity_ = data["EntityToken"]["Entity"];
        Search();
    }

    void Search() {
        match_.clear();
        Call("/Match/CreateMatchmakingTicket",
             {{"Creator", {{"Entity", entity_}}},
              {"GiveUpAfterSeconds", 30},
              {"QueueName", "LiveQueue001"}},
             &Player::Ticketed);
    }
    void Ticketed(const json& data) {
        ticketId_ = data.value("TicketId", "");
        After(kTicketPollSeconds, [this] { PollTicket(); });
    }
    void PollTicket() {
        Call("/Match/GetMatchmakingTicket",
             {{"TicketId", ticketId_}, {"QueueName", "LiveQueue001"}}, &Player::TicketSeen);
    }
    void TicketSeen(const json& data) {
        auto status = data.value("Status", "");
        // A canceled ticket is replaced at once, while any other status except Matched keeps
        // polling the same one.
        if (status == "Canceled")
            return Search();
        if (status != "Matched")
            return After(kTicketPollSeconds, [this] { PollTicket(); });
        match_ = data.value("MatchId", "");
        Function("PrepareMatchSafe", {{"MatchID", match_}}, &Player::Prepared);
    }
    void Prepared(const json&) { PollGroup(); }

    void PollGroup() {
        Call("/Client/GetSharedGroupData", {{"SharedGroupId", match_}, {"GetMembers", false}},
             &Player::GroupSeen, &stats_.pollUs);
    }
    void GroupSeen(const json& reply) {
        const json& data = reply["Data"];
        // Before the match runs, more than three entries mean that it has begun. Afterwards three
        // or fewer, or a Leaver entry, mean that it is over.
        if (!running_) {
            if (data.size() > 3)
                return Begin(data);
            return After(kWaitingPollSeconds, [this] { PollGroup(); });
        }
        if (data.contains("Leaver") || data.size() <= 3)
            return EndMatch(false);
        auto updated = data["Source"].value("LastUpdated", "");
        // A turn is taken as the opponent's when the time stamp is new and ActivePlayer names
        // someone else. Remembering the stamp keeps the next poll from applying the same turn
        // twice.
        if (updated != seen_ && data["ActivePlayer"].value("Value", "") != id_) {
            seen_ = updated;
            // EndMatch has already set the timer for the next search; falling through to After
            // would cancel that and poll instead.
            if (!OpponentMoved(data))
                return;
        }
        After(shared_.options.pollSeconds, [this] { PollGroup(); });
    }

    void Begin(const json& data) {
        running_ = true;
        ++shared_.running;
        // On his own board each player is Player2 and the opponent Player1, whoever starts. The
        // current stamp is stored in seen_, so what Source holds at the start is not read as a
        // turn.
        position_ = Position{rules::Board::Initial(), rules::Players::Player2, 0};
        seen_ = data["Source"].value("LastUpdated", "");
        if (data["StartPlayer"].value("Value", "") == id_)
            ThinkThenPlay();
        else
            position_.toMove = rules::Players::Player1;
        After(shared_.options.pollSeconds, [this] { PollGroup(); });
    }

    // The opponent's turn on the own board, mirrored; false when the match ended with it.
    bool OpponentMoved(const json& data) {
        auto steps =
            rules::ParseTurn(data["Source"].value("Value", ""), data["Target"].value("Value", ""));
        // Text that cannot be parsed, or a turn arriving when it is not the opponent's on this
        // board, means the two boards disagree: it counts as refused and the match is given up.
        if (!steps || position_.toMove != rules::Players::Player1) {
            ++stats_.refused;
            EndMatch(true);
            return false;
        }
        // The opponent sends squares as seen from his side, so both ends of every step are
        // mirrored before they are applied here.
        for (auto& s : *steps)
            s = {server::match::Mirror(s.from), server::match::Mirror(s.to)};
        auto result =
            server::match::ApplyTurn(position_, rules::RuleSet::Brazilian, *steps, kEmptyTurnLimit);
        // Two cases end here. A turn the rules reject counts as refused and gives the match up; a
        // valid turn that finishes the game is a normal end.
        if (!result || result->end != rules::GameEnd::Running) {
            stats_.refused += result ? 0 : 1;
            EndMatch(!result);
            return false;
        }
        position_ = result->next;
        ThinkThenPlay();
        return true;
    }

    void ThinkThenPlay() {
        // Spreads the thinking time by a quarter either way, so 4 s becomes 3 to 5 s and the
        // players do not act in step.
        std::uniform_real_distribution<double> jitter(0.75, 1.25);
        double wait = shared_.options.thinkSeconds * jitter(random_);
        // A timer of its own, because polling goes on during the thinking and each After would
        // cancel a wait on timer_.
        turnTimer_ = std::make_unique<net::steady_timer>(timer_.get_executor());
        turnTimer_->expires_after(
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(wait)));
        turnTimer_->async_wait(
            [self = shared_from_this(), match = match_](boost::system::error_code ec) {
                // The match id was captured when the wait began, so a turn planned for an earlier
                // match is dropped.
                if (!ec && self->running_ && self->match_ == match)
                    self->Play();
            });
    }

    void Play() {
        auto turns = rules::LegalTurns(position_, rules::RuleSet::Brazilian);
        if (turns.empty())
            return EndMatch(true);
        // The generator is seeded with the player's index, so its sequence of numbers repeats from
        // run to run.
        auto& turn = turns[std::uniform_int_distribution<size_t>(0, turns.size() - 1)(random_)];
        auto result =
            server::match::ApplyTurn(position_, rules::RuleSet::Brazilian, turn, kEmptyTurnLimit);
        if (!result)
            return EndMatch(true);
        // The new position waits here until the server accepts the turn; position_ stays on the
        // last agreed board until Acted copies it.
        pending_ = *result;
        Function("MatchAction",
                 {{"MatchID", match_},
                  {"Source", TurnText(turn, true)},
                  {"Target", TurnText(turn, false)}},
                 &Player::Acted, &stats_.actionUs);
    }
    void Acted(const json& data) {
        if (data["FunctionResult"].value("result", false) != true) {
            ++stats_.refused;
            return EndMatch(true);
        }
        position_ = pending_.next;
        if (pending_.end != rules::GameEnd::Running)
            EndMatch(false);
    }

    // Back to the queue; leave tells the server the match is given up.
    void EndMatch(bool leave) {
        // This must come before match_ is cleared, as the call needs the id. Ended is "0" when the
        // match is given up and "1" otherwise.
        if (!match_.empty())
            Function("MatchLeave", {{"MatchID", match_}, {"Ended", leave ? "0" : "1"}},
                     &Player::Left);
        // The test keeps the shared count balanced when EndMatch is called without a running
        // match, for example after a failed login.
        if (running_) {
            running_ = false;
            --shared_.running;
            ++stats_.ended;
        }
        match_.clear();
        // Destroying the timer cancels a turn still being thought over.
        turnTimer_.reset();
        // Without a ticket the login never succeeded, so it has to be repeated before a search can
        // work.
        if (ticket_.empty())
            return After(1, [this] { Login(); });
        After(1, [this] { Search(); });
    }
    void Left(const json&) {}

    Shared& shared_;
    Stats& stats_;
    int index_;
    std::shared_ptr<Connection> connection_;
    net::steady_timer timer_;
    std::unique_ptr<net::steady_timer> turnTimer_;
    std::mt19937 random_;
    std::string ticket_, id_, ticketId_, match_, seen_;
    json entity_;
    bool running_ = false;
    Position position_;
    server::match::TurnResult pending_;
};

Percentiles Summarize(std::vector<std::uint32_t>& us) {
    // Sorts the caller's vector in place; the percentiles and the maximum are read by index from
    // that order.
    std::sort(us.begin(), us.end());
    Percentiles p;
    p.count = us.size();
    if (us.empty())
        return p;
    auto at = [&](double q) {
        return us[std::min(us.size() - 1,
                           static_cast<size_t>(q * static_cast<double>(us.size())))] /
               1000.0;
    };
    p.p50Ms = at(0.5);
    p.p99Ms = at(0.99);
    p.maxMs = us.back() / 1000.0;
    return p;
}

}  // namespace

MatchLoadResult RunMatchLoad(const MatchLoadOptions& options) {
    Shared shared;
    shared.options = options;
    shared.endpoint = net::ip::tcp::endpoint(net::ip::make_address(options.host), options.port);
    auto start = Clock::now();
    shared.measureFrom = start + options.ramp;
    shared.stopAt = shared.measureFrom + options.duration;

    const int threads = std::max(1, options.threads);
    const int players = options.matches * 2;
    std::vector<std::unique_ptr<net::io_context>> ios;
    std::vector<Stats> stats(static_cast<size_t>(threads));
    std::vector<std::shared_ptr<Player>> all;
    for (int t = 0; t < threads; ++t)
        ios.push_back(std::make_unique<net::io_context>(1));
    const int sharing = std::max(1, options.playersPerConnection);
    std::shared_ptr<Connection> connection;
    for (int i = 0; i < players; ++i) {
        // Players are grouped by connection before threads are dealt out, so all users of a
        // connection run on its io_context. With 3 per connection and 2 threads, players 0 to 2
        // and 6 to 8 get thread 0, and 3 to 5 get thread 1.
        auto t = static_cast<size_t>(i / sharing % threads);
        if (i % sharing == 0)
            connection = std::make_shared<Connection>(*ios[t], shared.endpoint);
        all.push_back(std::make_shared<Player>(*ios[t], connection, shared, stats[t], i));
        // Starts fall in the first half of the ramp, leaving the rest for matching. The arithmetic
        // is in whole seconds: with a ramp of 30 s and 200 players, player 100 gets 15 / 2 = 7 s.
        all.back()->Start(options.ramp * i / std::max(1, players) / 2);
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] { ios[static_cast<size_t>(t)]->run(); });

    MatchLoadResult result;
    // Starts at a value no sample can exceed, so the first one replaces it.
    result.runningMin = players;
    double sum = 0;
    int samples = 0;
    std::this_thread::sleep_until(shared.measureFrom);
    while (Clock::now() < shared.stopAt) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // The counter holds players, so 7 running players count as 3 matches.
        int running = shared.running / 2;
        result.runningMin = std::min(result.runningMin, running);
        result.runningMax = std::max(result.runningMax, running);
        sum += running;
        ++samples;
    }
    result.runningMean = samples ? sum / samples : 0;
    // Timers and reads may still be pending, so run() is stopped from here instead of waiting for
    // them; the join then makes the statistics ready to read.
    for (auto& io : ios)
        io->stop();
    for (auto& w : workers)
        w.join();

    std::vector<std::uint32_t> actions, polls;
    for (auto& s : stats) {
        actions.insert(actions.end(), s.actionUs.begin(), s.actionUs.end());
        polls.insert(polls.end(), s.pollUs.begin(), s.pollUs.end());
        result.refused += s.refused;
        result.failures += s.failures;
        result.matchesEnded += s.ended;
    }
    result.actions = Summarize(actions);
    result.polls = Summarize(polls);
    return result;
}

}  // namespace loadgen
