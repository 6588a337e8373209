// Online play as two players have it: checkers-server on a loopback port and two headless games
// that search, find each other and play whole matches through it (--autoplay --online).
#include <fstream>
#include <optional>
#include <regex>

#include "ProgramRun.h"
#include "TestClient.h"
#include "records/Pdn.h"

namespace {

namespace fs = std::filesystem;
using integration::Count;
using integration::Process;

// One "match N ..." line of an online autoplay run.
struct MatchLine {
    std::string opponent;
    std::string outcome;
    int turns = -1;
};

std::optional<MatchLine> ReadMatchLine(const std::string& output) {
    static const std::regex line(
        R"(match 1 rules=\w+ mode=online opponent=(\S+) outcome=(win|loss|draw) turns=(\d+) seconds=\d+)");
    std::smatch m;
    if (!std::regex_search(output, m, line))
        return std::nullopt;
    return MatchLine{m[1], m[2], std::stoi(m[3])};
}

// One won and the other lost, or both drew.
bool OutcomesAgree(const MatchLine& a, const MatchLine& b) {
    if (a.outcome == "draw" || b.outcome == "draw")
        return a.outcome == b.outcome;
    return a.outcome != b.outcome;
}

std::string PlayFabId(const std::string& output) {
    static const std::regex id(R"(PlayFabID: (\S+))");
    std::smatch m;
    return std::regex_search(output, m, id) ? m[1].str() : "";
}

// Turns of the opponent replayed in more than one step: a multiple capture.
int MultipleCaptures(const std::string& log) {
    int captures = 0;
    std::size_t at = log.find("New data received");
    while (at != std::string::npos) {
        const std::size_t next = log.find("New data received", at + 1);
        const std::string turn = log.substr(at, next == std::string::npos ? next : next - at);
        captures += Count(turn, "Move target") > 1 ? 1 : 0;
        at = next;
    }
    return captures;
}

// The one match record in a game's data folder, and its move text as written (after the tags).
struct KeptRecord {
    records::PdnGame game;
    std::string moveText;
};

std::optional<KeptRecord> OnlyRecord(const fs::path& dataDir) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(dataDir / "records", error))
        files.push_back(entry.path());
    if (files.size() != 1)
        return std::nullopt;
    std::ifstream file(files[0]);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    auto games = records::ParsePdn(text);
    if (!std::holds_alternative<std::vector<records::PdnGame>>(games))
        return std::nullopt;
    auto& list = std::get<std::vector<records::PdnGame>>(games);
    const std::size_t tagsEnd = text.rfind("]\n");
    if (list.size() != 1 || tagsEnd == std::string::npos)
        return std::nullopt;
    return KeptRecord{list[0], text.substr(tagsEnd + 2)};
}

class OnlineRunTest : public integration::ProgramRunTest {
  protected:
    // The server on `listen` (a free port when it ends in ":0"); its address.
    std::string StartServer(std::vector<std::string> args = {},
                            const std::string& listen = "127.0.0.1:0") {
        args.insert(args.begin(), {"--listen", listen, "--db", (dir_ / "server.db").string()});
        server_ = std::make_unique<Process>(
            CHECKERS_SERVER_BINARY, args, dir_ / ("server" + std::to_string(++servers_) + ".log"));
        return server_->WaitForLog(std::regex(R"(Listening on (http://127\.0\.0\.1:\d+))"));
    }
    // A headless game that plays one online match; the arguments come after the common ones.
    std::unique_ptr<Process> StartClient(const std::string& name, const std::string& url,
                                         std::vector<std::string> args = {}) {
        std::vector<std::string> all = integration::OnlineMatchArgs(url, dir_ / name);
        all.insert(all.end(), args.begin(), args.end());
        return std::make_unique<Process>(CHECKERS_BINARY, all, dir_ / (name + ".log"));
    }
    // Both games to the end; their match lines.
    std::pair<MatchLine, MatchLine> Finish(Process& a, Process& b) {
        EXPECT_EQ(a.Wait(std::chrono::seconds(50)), 0) << a.Log();
        EXPECT_EQ(b.Wait(std::chrono::seconds(50)), 0) << b.Log();
        const auto lineA = ReadMatchLine(a.Log());
        const auto lineB = ReadMatchLine(b.Log());
        EXPECT_TRUE(lineA) << a.Log();
        EXPECT_TRUE(lineB) << b.Log();
        return {lineA.value_or(MatchLine{}), lineB.value_or(MatchLine{})};
    }
    // Each names the other as its opponent.
    static void ExpectOpponents(Process& a, Process& b, const std::pair<MatchLine, MatchLine>& l) {
        EXPECT_EQ(l.first.opponent, PlayFabId(b.Log()));
        EXPECT_EQ(l.second.opponent, PlayFabId(a.Log()));
    }

    std::unique_ptr<Process> server_;
    int servers_ = 0;
};

TEST_F(OnlineRunTest, TwoGamesPlayAWholeMatchAndAgreeOnItsOutcome) {
    const std::string url = StartServer();
    ASSERT_FALSE(url.empty());
    auto a = StartClient("a", url, {"--time-scale", "10"});
    auto b = StartClient("b", url, {"--time-scale", "10"});
    const auto lines = Finish(*a, *b);
    ExpectOpponents(*a, *b, lines);
    EXPECT_EQ(lines.first.turns, lines.second.turns);
    EXPECT_GT(lines.first.turns, 15);
    EXPECT_TRUE(OutcomesAgree(lines.first, lines.second))
        << lines.first.outcome << " / " << lines.second.outcome;
    EXPECT_GE(MultipleCaptures(a->Log()) + MultipleCaptures(b->Log()), 1);
    // Both keep the server's record of the turns it accepted: the same move text to the byte.
    EXPECT_EQ(Count(a->Log(), "Match recorded from the server"), 1);
    EXPECT_EQ(Count(b->Log(), "Match recorded from the server"), 1);
    const auto recordA = OnlyRecord(dir_ / "a"), recordB = OnlyRecord(dir_ / "b");
    ASSERT_TRUE(recordA && recordB);
    EXPECT_EQ(recordA->moveText, recordB->moveText);
    EXPECT_EQ(recordA->game.Tag("Date"), recordB->game.Tag("Date"));
    EXPECT_EQ(recordA->game.result, recordB->game.result);
    // Each names itself "Player" and the other "Opponent", on opposite colours.
    EXPECT_NE(recordA->game.Tag("White"), recordB->game.Tag("White"));
    EXPECT_EQ(static_cast<int>(recordA->game.moves.size()), lines.first.turns);
    for (Process* game : {a.get(), b.get()}) {
        EXPECT_EQ(Count(game->Log(), "Failed to select target"), 0);
        EXPECT_EQ(Count(game->Log(), "Failed to do action"), 0);
        EXPECT_EQ(Count(game->Log(), "Action submitted: False"), 0);
    }
}

TEST_F(OnlineRunTest, ALonePlayerGetsTheBotOnceTheServerGivesTheTicketUp) {
    const std::string url = StartServer();
    auto alone = StartClient("alone", url, {"--time-scale", "10"});
    // The server's 30 s on its real clock, then a whole match against the bot.
    EXPECT_EQ(alone->Wait(std::chrono::seconds(90)), 0) << alone->Log();
    const std::string log = alone->Log();
    EXPECT_EQ(Count(log, "Matchmaking was canceled by server"), 1);
    const auto line = ReadMatchLine(log);
    ASSERT_TRUE(line) << log;
    EXPECT_EQ(line->opponent, "bot");
}

// The search is stopped after the partner's ticket already made the match: the stop fails and
// the match is played all the same (the partner leaves early to keep the run short).
TEST_F(OnlineRunTest, AStopThatComesTooLateStillPlaysTheMatch) {
    const std::string url = StartServer();
    // The same clock speed for both: the prepared match waits 25 s of the game's time for the
    // partner, who learns of the match only at his first poll, 6 s after his search began.
    // The partner's ticket is there first, so the stopping side's own ticket makes the match
    // however long either takes to start.
    auto b = StartClient("b", url, {"--time-scale", "2", "--leave-after", "2"});
    ASSERT_FALSE(b->WaitForLog(std::regex("(Matchmaking started)")).empty()) << b->Log();
    auto a = StartClient("a", url, {"--time-scale", "2", "--cancel-search-after", "4"});
    const auto lines = Finish(*a, *b);
    EXPECT_EQ(Count(a->Log(), "Failed to cancel matchmaking"), 1);
    ExpectOpponents(*a, *b, lines);
    EXPECT_EQ(lines.first.outcome, "win");
    EXPECT_EQ(lines.second.outcome, "loss");
}

TEST_F(OnlineRunTest, APlayerWhoLeavesLosesAndTheOtherWins) {
    const std::string url = StartServer();
    auto a = StartClient("a", url, {"--time-scale", "10"});
    auto b = StartClient("b", url, {"--time-scale", "10", "--leave-after", "3"});
    const auto lines = Finish(*a, *b);
    ExpectOpponents(*a, *b, lines);
    EXPECT_EQ(lines.first.outcome, "win");
    EXPECT_EQ(lines.second.outcome, "loss");
    EXPECT_EQ(Count(a->Log(), "Other player left -> you win"), 1);
    EXPECT_EQ(Count(b->Log(), "Leave was submitted"), 1);
}

// The local clock runs out first; the server confirms the time-out only on its own clock, so
// the claim is made again until it holds. The local turn (37.5 s of game time) lasts 3.75 s at
// the full time scale; the server's 16 s leave room for a loaded machine's slower frames.
TEST_F(OnlineRunTest, APlayerWhoStopsPlayingTimesOut) {
    const std::string url = StartServer({"--turn-seconds", "15", "--turn-grace", "1"});
    auto a = StartClient("a", url, {"--time-scale", "10"});
    auto b = StartClient("b", url, {"--time-scale", "10", "--stop-after", "2"});
    const auto lines = Finish(*a, *b);
    ExpectOpponents(*a, *b, lines);
    EXPECT_EQ(lines.first.outcome, "win");
    EXPECT_EQ(lines.second.outcome, "loss");
    EXPECT_GE(Count(a->Log(), "Timeout claim refused -> claim again in 3 s"), 1);
    EXPECT_EQ(Count(a->Log(), "Timeout was submitted: True"), 1);
    EXPECT_EQ(Count(b->Log(), "Timeout -> game end"), 1);
}

// The server's port in its address.
unsigned short PortOf(const std::string& url) {
    return static_cast<unsigned short>(std::stoi(url.substr(url.rfind(':') + 1)));
}

// The game of that data folder signed in through the API: its session ticket.
std::string TicketOf(const servertest::TestClient& api, const fs::path& dataDir) {
    std::ifstream file(dataDir / "device_id");
    std::string device;
    std::getline(file, device);
    auto reply = api.Post("/Client/LoginWithAndroidDeviceID", {{"AndroidDeviceId", device}});
    return reply.Json()["data"].value("SessionTicket", "");
}

// A friend function's "result" towards the target, or null.
nlohmann::json FriendCall(const servertest::TestClient& api, const std::string& ticket,
                          const std::string& function, nlohmann::json parameter) {
    auto reply = api.Post("/CloudScript/ExecuteFunction",
                          {{"FunctionName", function}, {"FunctionParameter", parameter}}, ticket);
    return reply.Json()["data"]["FunctionResult"]["result"];
}

// Two friends meet under the friend match id "A:B" once B accepted A's invitation.
TEST_F(OnlineRunTest, AFriendMatchStartsFromAnAcceptedInvitation) {
    const std::string url = StartServer();
    std::string ids[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = i == 0 ? "a" : "b";
        Process login(CHECKERS_BINARY,
                      {"--headless", "--server", url, "--data-dir", (dir_ / name).string()},
                      dir_ / (name + "-login.log"));
        ASSERT_EQ(login.Wait(std::chrono::seconds(20)), 0);
        ids[i] = PlayFabId(login.Log());
        ASSERT_FALSE(ids[i].empty()) << login.Log();
    }
    const servertest::TestClient api(PortOf(url));
    const std::string tickets[] = {TicketOf(api, dir_ / "a"), TicketOf(api, dir_ / "b")};
    ASSERT_EQ(FriendCall(api, tickets[0], "AddFriend", {{"targetPlayerId", ids[1]}}), true);
    ASSERT_EQ(FriendCall(api, tickets[1], "AcceptFriend", {{"targetPlayerId", ids[0]}}), true);
    ASSERT_EQ(FriendCall(api, tickets[0], "InviteFriend",
                         {{"targetPlayerId", ids[1]}, {"ruleSet", "Brazilian"}}),
              1);
    ASSERT_EQ(FriendCall(api, tickets[1], "AcceptInvite", {{"targetPlayerId", ids[0]}}), true);
    const std::string match = ids[0] + ":" + ids[1];
    auto a = StartClient("a", url, {"--time-scale", "10", "--friend-match", match});
    auto b = StartClient("b", url,
                         {"--time-scale", "10", "--friend-match", match, "--leave-after", "2"});
    const auto lines = Finish(*a, *b);
    ExpectOpponents(*a, *b, lines);
    EXPECT_EQ(lines.first.outcome, "win");
    EXPECT_EQ(lines.second.outcome, "loss");
}

TEST_F(OnlineRunTest, AServerRestartInTheMiddleOfAMatchIsCarriedOverByTheRetries) {
    const std::string url = StartServer();
    ASSERT_FALSE(url.empty());
    auto a = StartClient("a", url, {"--time-scale", "10"});
    auto b = StartClient("b", url, {"--time-scale", "10"});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Count(a->Log(), "Other Player Action completed") < 3 &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Back once a game has met the closed port, however slowly the games run.
    const auto retries = [&] { return Count(a->Log(), "-> retry") + Count(b->Log(), "-> retry"); };
    const int before = retries();
    server_->Stop();
    const auto down = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (retries() == before && std::chrono::steady_clock::now() < down)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(StartServer({}, url.substr(std::string("http://").size())), url);
    const auto lines = Finish(*a, *b);
    ExpectOpponents(*a, *b, lines);
    EXPECT_EQ(lines.first.turns, lines.second.turns);
    EXPECT_TRUE(OutcomesAgree(lines.first, lines.second))
        << lines.first.outcome << " / " << lines.second.outcome;
    EXPECT_GT(retries(), before);
}

}  // namespace
