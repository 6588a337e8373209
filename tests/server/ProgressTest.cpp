// Scores, ranks, statistics, achievements, avatars, badges and seasons through the database
// functions of a real server, with results recorded by the match functions.
#include <cstdlib>

#include "MatchFixture.h"
#include "progress/EntryString.h"

namespace servertest {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// UpdateScore takes these numbers as RuleSet. Totals under 0 are read back from the field
// "score_br" and totals under 1 from "score"; 2 is refused as an invalid argument.
constexpr int kEnglish = 1, kBrazilian = 0;

class ProgressTest : public MatchTest {
  protected:
    server::ServerOptions Options() override {
        auto o = MatchTest::Options();
        // GivenUpTicket sleeps 1100 ms on the strength of this one second, so raising it means
        // lengthening that sleep too.
        o.scoring.botTicketSeconds = 1;
        return o;
    }

    // The caller is known by the ticket alone. An "ID" inside the data is a separate claim, which
    // lets a test send one player's ticket with another player's id.
    Reply Call(const Player& p, const std::string& name, const json& data) {
        return Client().Post("/functions/" + name, {{"data", data}}, p.ticket);
    }
    // A reply without an error gives an empty string, so comparing with "PERMISSION_DENIED" also
    // fails when the call wrongly succeeded.
    std::string Status(const Reply& r) {
        auto j = r.Json();
        return j.contains("error") ? j["error"].value("status", "") : "";
    }
    // The query is appended as it stands, so it must begin with "?" and have its quotes already
    // escaped as %22. A path that holds nothing still answers 200, with a JSON null, which is what
    // the is_null checks rely on.
    json Read(const Player& p, const std::string& path, const std::string& query = "") {
        auto r = Client().Send("GET", "/db/" + path + ".json" + query, "",
                               {{"X-Authorization", p.ticket}});
        EXPECT_EQ(r.status, 200u) << r.body;
        return r.Json();
    }
    // The second argument is the same for each entry, so two entries made here differ only through
    // their score.
    static std::string Entry(std::int64_t score) {
        return server::progress::EntryString(score, 1767225600000);
    }
    // The total is the player's whole new score, not the points gained: after a first win a player
    // submits 2, after a second one 4.
    Reply Submit(const Player& p, std::int64_t total, int ruleSet) {
        return Call(p, "UpdateScore",
                    {{"ID", p.id}, {"score", Entry(total)}, {"RuleSet", ruleSet}});
    }
    std::optional<std::int64_t> Score(const Player& p, const char* field = "score_br") {
        // A player without a record reads as null, on which value() would throw, hence the
        // is_object test. A missing record and a missing field both end as a null entry, for which
        // the tests expect nullopt.
        auto record = Read(p, "all_scores/" + p.id);
        return server::progress::EntryScore(record.is_object() ? record.value(field, json())
                                                               : json());
    }

    // A ticket that waits in vain; once it gave up it is good for one bot result.
    std::string GivenUpTicket(const Player& p, const std::string& queue) {
        auto id = TicketOf(p, queue, 1);
        // The ticket is made with a wait of one second; sleeping 100 ms longer makes sure that it
        // has run out before the caller submits a score.
        std::this_thread::sleep_for(1100ms);
        return id;
    }

    // A running Brazilian match that the second player leaves: the first wins.
    std::string WonBy(const Player& winner, const Player& loser) {
        auto id = Running(winner, loser);
        EXPECT_EQ(Result(loser, "MatchLeave", {{"MatchID", id}, {"Ended", "0"}}), true);
        return id;
    }

    // The rank as the game computes it from the buckets of "ranks/br".
    std::int64_t ClientRank(const Player& p, std::int64_t score) {
        // With no buckets stored the read gives null, the loop runs zero times and the rank stays
        // 1.
        auto meta = Read(p, "ranks/br/meta", "?orderBy=%22$key%22");
        std::int64_t rank = 1;
        std::string own;
        for (auto& [key, b] : meta.items()) {
            // A bucket that starts above the score counts with all its players, without its single
            // scores being read.
            if (b["MinScore"].get<std::int64_t>() > score)
                rank += b["Counter"].get<std::int64_t>();
            if (b["MinScore"] <= score && score <= b["MaxScore"])
                own = key;
        }
        if (own.empty())
            return rank;
        auto players = Read(p, "ranks/br/buckets/" + own);
        // A bucket with a single held score adds nothing to the rank.
        if (players.size() < 2)
            return rank;
        // The keys are scores written as text. Each one above the score adds one, however many
        // players hold it, and a score whose count fell to zero adds nothing. Two players at 4 in
        // the bucket of score 2 therefore move the rank by one, not by two.
        for (auto& [s, count] : players.items())
            rank += std::stoll(s) > score && count != 0;
        return rank;
    }
};

TEST_F(ProgressTest, EveryFunctionActsForTheCallerAndRefusesAnotherPlayersId) {
    const std::vector<std::pair<std::string, json>> calls = {
        {"UpdateName", {{"name", "Alice"}}},
        {"UpdatePlayerStatistics", {{"wins", "3_0_1_12"}, {"winStreak", 2}}},
        {"UpdateAchievements", {{"achievementData", {{"A0", 3}, {"A26", 1}}}}},
        {"UpdateAvatar", {{"avatar", "7"}}},
        {"UpdateBadge", {{"badge", 4}}}};
    // Each payload goes out twice, first with the other player's id and then with the caller's
    // own. Only the ID differs, so it alone explains the refusal.
    for (auto& [name, data] : calls) {
        auto other = data;
        other["ID"] = b_.id;
        auto refused = Call(a_, name, other);
        EXPECT_EQ(refused.status, 403u) << name;
        EXPECT_EQ(Status(refused), "PERMISSION_DENIED") << name;
        auto own = data;
        own["ID"] = a_.id;
        auto done = Call(a_, name, own);
        EXPECT_EQ(done.status, 200u) << name << ": " << done.body;
    }
    // Comparing the whole record shows that name, avatar and badge meet in one place and that no
    // score field appears before a score is submitted. Avatar and badge are also copied to the
    // statistics, as checked below.
    EXPECT_EQ(Read(a_, "all_scores/" + a_.id),
              (json{{"name", "Alice"}, {"avatar", "7"}, {"badge", 4}}));
    auto statistics = Read(a_, "player_statistics/" + a_.id);
    EXPECT_EQ(statistics["wins"], "3_0_1_12");
    EXPECT_EQ(statistics["draws"], "0_0_0_0");  // the default record the server made
    EXPECT_EQ(statistics["winStreak"], 2);
    EXPECT_EQ(statistics["avatar"], "7");
    EXPECT_EQ(statistics["badge"], 4);
    EXPECT_EQ(Read(a_, "achievements/" + a_.id + "/achievementData"),
              (json{{"A0", 3}, {"A26", 1}}));
    // Nothing was written for the other player.
    for (auto* path : {"all_scores/", "player_statistics/", "achievements/"})
        EXPECT_TRUE(Read(a_, path + b_.id).is_null()) << path;
    // A score for another player is refused as well.
    WonBy(a_, b_);
    EXPECT_EQ(Status(Call(a_, "UpdateScore",
                          {{"ID", b_.id}, {"score", Entry(2)}, {"RuleSet", kBrazilian}})),
              "PERMISSION_DENIED");
    EXPECT_EQ(Submit(a_, 2, kBrazilian).status, 200u);
}

TEST_F(ProgressTest, BadArgumentsAreRefusedAndChangeNothing) {
    // This call leaves out the ID and passes, so the missing ID in the list below is not what gets
    // those calls refused. It also creates the records that are compared afterwards.
    ASSERT_EQ(Call(a_, "UpdateBadge", {{"badge", 4}}).status, 200u);
    auto before = Read(a_, "all_scores/" + a_.id);
    auto statsBefore = Read(a_, "player_statistics/" + a_.id);
    // No match was won here, yet the bad scores must give INVALID_ARGUMENT and not
    // PERMISSION_DENIED: the form of the arguments is judged before the right to the points. A
    // missing RuleSet gets no default, and one unknown field refuses the whole call even beside
    // valid wins. Achievement keys such as A0 and A26 pass elsewhere, while A100 and the
    // zero-padded A05 do not.
    const std::vector<std::pair<std::string, json>> bad = {
        {"UpdateScore", {{"score", 2}, {"RuleSet", 0}}},
        {"UpdateScore", {{"score", "abc_1"}, {"RuleSet", 0}}},
        {"UpdateScore", {{"score", "-0002_1"}, {"RuleSet", 0}}},
        {"UpdateScore", {{"score", Entry(2)}, {"RuleSet", 2}}},
        {"UpdateScore", {{"score", Entry(2)}}},
        {"UpdateName", {{"name", ""}}},
        {"UpdateName", {{"name", 5}}},
        {"UpdatePlayerStatistics", {{"wins", "1_2_3"}}},
        {"UpdatePlayerStatistics", {{"winStreak", "many"}}},
        {"UpdatePlayerStatistics", {{"wins", "1_1_1_1"}, {"password", "x"}}},
        {"UpdateAchievements", {{"achievementData", {{"B1", 1}}}}},
        {"UpdateAchievements", {{"achievementData", {{"A100", 1}}}}},
        {"UpdateAchievements", {{"achievementData", {{"A05", 1}}}}},
        {"UpdateAchievements", {{"achievementData", {{"A1", -1}}}}},
        {"UpdateAchievements", {{"achievementData", "A1"}}},
        {"UpdateAvatar", {{"avatar", "../x"}}},
        {"UpdateAvatar", {{"avatar", json::array()}}},
        {"UpdateBadge", {{"badge", "4"}}},
        {"UpdateBadge", {{"badge", -1}}},
    };
    for (auto& [name, data] : bad) {
        auto r = Call(a_, name, data);
        EXPECT_EQ(r.status, 400u) << name << " " << data.dump() << ": " << r.body;
        EXPECT_EQ(Status(r), "INVALID_ARGUMENT") << name;
    }
    EXPECT_EQ(Read(a_, "all_scores/" + a_.id), before);
    EXPECT_EQ(Read(a_, "player_statistics/" + a_.id), statsBefore);
    EXPECT_TRUE(Read(a_, "achievements/" + a_.id).is_null());
}

TEST_F(ProgressTest, SeasonsAreAnOperatorsAlone) {
    // The name gives Wipe something to destroy, so finding it unchanged at the end means
    // something.
    ASSERT_EQ(Call(a_, "UpdateName", {{"name", "Alice"}}).status, 200u);
    for (auto& [name, data] : std::vector<std::pair<std::string, json>>{
             {"Wipe", nullptr}, {"ResetTime", {{"timestamp", 1}}}}) {
        auto r = Call(a_, name, data);
        EXPECT_EQ(r.status, 403u) << name;
        EXPECT_EQ(Status(r), "PERMISSION_DENIED") << name;
    }
    EXPECT_TRUE(Read(a_, "meta/leaderboard/reset").is_null());
    EXPECT_EQ(Read(a_, "all_scores/" + a_.id)["name"], "Alice");
}

TEST_F(ProgressTest, AForgedScoreIsRefusedAndChangesNothing) {
    EXPECT_EQ(Status(Submit(a_, 2, kBrazilian)), "PERMISSION_DENIED");  // no result at all
    WonBy(a_, b_);
    auto before = Read(a_, "ranks");
    // One win is worth exactly 2 on a score of nothing. A draw's 1 is refused although it is less,
    // just like 3 and 4, which would need a further draw or win.
    for (auto total : {3, 100, 4, 1})
        EXPECT_EQ(Status(Submit(a_, total, kBrazilian)), "PERMISSION_DENIED") << total;
    EXPECT_EQ(Status(Submit(a_, 2, kEnglish)), "PERMISSION_DENIED");  // another rule set
    EXPECT_TRUE(Read(a_, "all_scores/" + a_.id).is_null());
    EXPECT_EQ(Read(a_, "ranks"), before);
    // The loser's defeat is worth nothing: no score follows from it.
    EXPECT_EQ(Status(Submit(b_, 2, kBrazilian)), "PERMISSION_DENIED");
    EXPECT_EQ(Status(Submit(b_, 1, kBrazilian)), "PERMISSION_DENIED");
}

TEST_F(ProgressTest, AWholeMatchScoresEachPlayerOnceByItsOutcome) {
    // Played out on the board; each player's points follow from the recorded outcome.
    auto id = Running(a_, b_);
    auto start = Group(a_, id)["Data"]["StartPlayer"]["Value"].get<std::string>();
    auto end = PlayOut(id, start).end;
    ASSERT_NE(end, rules::GameEnd::Running);
    // The first player, a_, plays the side Player2. If Player1 wins, the comparison for a_ is
    // false == true, which gives 0, and for b_ false == false, which gives 2.
    auto points = [&](const Player& p) {
        if (end == rules::GameEnd::Draw)
            return 1;
        return (end == rules::GameEnd::Player2Wins) == (p.id == a_.id) ? 2 : 0;
    };
    for (const Player* p : {&a_, &b_}) {
        // A winner is refused 1, a player who drew is refused 2, and a loser is refused both.
        for (int other : {1, 2}) {
            if (other != points(*p)) {
                EXPECT_EQ(Status(Submit(*p, other, kBrazilian)), "PERMISSION_DENIED");
            }
        }
        if (points(*p) > 0) {
            ASSERT_EQ(Submit(*p, points(*p), kBrazilian).status, 200u);
            // The result is spent by the first submission, so a winner cannot go from 2 to 4 on
            // the same match.
            EXPECT_EQ(Status(Submit(*p, 2 * points(*p), kBrazilian)), "PERMISSION_DENIED");
        }
        EXPECT_EQ(Score(*p),
                  points(*p) > 0 ? std::optional<std::int64_t>(points(*p)) : std::nullopt);
    }

    // A win by the leave of the other: two points on top of the running total.
    WonBy(a_, b_);
    // The total depends on how the first match ended: 4 after a win, 3 after a draw, 2 after a
    // defeat.
    auto total = points(a_) + 2;
    ASSERT_EQ(Submit(a_, total, kBrazilian).status, 200u);
    EXPECT_EQ(Status(Submit(a_, total + 2, kBrazilian)), "PERMISSION_DENIED");
    EXPECT_EQ(Score(a_), total);
    EXPECT_EQ(Score(a_, "score"), std::nullopt);
}

TEST_F(ProgressTest, AFriendMatchIsNeverScored) {
    auto id = Invited(a_, b_);
    ASSERT_TRUE(Prepare(a_, id));
    ASSERT_TRUE(Prepare(b_, id));
    // In a match made by the queue this leave would earn a_ two points, as in WonBy; here it must
    // earn none.
    ASSERT_EQ(Result(b_, "MatchLeave", {{"MatchID", id}, {"Ended", "0"}}), true);
    EXPECT_EQ(Status(Submit(a_, 2, kBrazilian)), "PERMISSION_DENIED");
    EXPECT_TRUE(Read(a_, "all_scores/" + a_.id).is_null());
}

TEST_F(ProgressTest, AGivenUpTicketIsGoodForOneBotResultOfItsRuleSet) {
    auto waiting = TicketOf(a_, "LiveQueue002", 30);
    EXPECT_EQ(Status(Submit(a_, 2, kEnglish)), "PERMISSION_DENIED");  // still waiting
    // The cancelled ticket must not count as given up: the later refusal of 4 would fail if it
    // were good for a second result.
    ASSERT_EQ(CancelTicket(a_, waiting, "LiveQueue002").status, 200u);
    GivenUpTicket(a_, "LiveQueue002");
    EXPECT_EQ(Status(Submit(a_, 2, kBrazilian)), "PERMISSION_DENIED");  // another rule set
    EXPECT_EQ(Status(Submit(a_, 3, kEnglish)), "PERMISSION_DENIED");    // more than a win
    ASSERT_EQ(Submit(a_, 2, kEnglish).status, 200u);
    EXPECT_EQ(Status(Submit(a_, 4, kEnglish)), "PERMISSION_DENIED");  // once only
    // Queueing again leaves the given-up ticket given up; the next one is a draw.
    GivenUpTicket(a_, "LiveQueue002");
    TicketOf(a_, "LiveQueue002", 30);
    // 3 is the 2 from the first ticket plus one point for a draw, so a bot result may be either a
    // win or a draw.
    ASSERT_EQ(Submit(a_, 3, kEnglish).status, 200u);
    EXPECT_EQ(Score(a_, "score"), 3);
}

TEST_F(ProgressTest, TwoClientsSeeEachOthersScoresAndRanks) {
    ASSERT_EQ(Call(a_, "UpdateName", {{"name", "Alice"}}).status, 200u);
    WonBy(a_, b_);
    ASSERT_EQ(Submit(a_, 2, kBrazilian).status, 200u);
    WonBy(b_, c_);
    WonBy(b_, c_);
    // Two wins are waiting, and each submission claims one of them: first 2, then 4.
    ASSERT_EQ(Submit(b_, 2, kBrazilian).status, 200u);
    ASSERT_EQ(Submit(b_, 4, kBrazilian).status, 200u);
    WonBy(c_, a_);
    ASSERT_EQ(Submit(c_, 2, kBrazilian).status, 200u);

    // The first page, as the leaderboard reads it, from either client.
    auto page = Read(b_, "all_scores", "?orderBy=%22score_br%22&endAt=%2299999_%22&limitToLast=10");
    ASSERT_EQ(page.size(), 3u);
    EXPECT_EQ(page[b_.id]["score_br"].get<std::string>().substr(0, 6), "00004_");
    EXPECT_EQ(page[a_.id]["name"], "Alice");
    EXPECT_EQ(Read(a_, "all_scores/" + b_.id)["score_br"], page[b_.id]["score_br"]);
    EXPECT_EQ(ClientRank(a_, 4), 1);
    EXPECT_EQ(ClientRank(b_, 2), 2);
    // All three players stand above 0, so the rank is 1 + 3 = 4. Two of them share the score 2, so
    // a count of distinct scores alone would give 3.
    EXPECT_EQ(ClientRank(c_, 0), 4);
    // endAt includes its bound, so reading up to b_'s own entry with a limit of one returns b_.
    // The call to dump() supplies the quotes around the value.
    auto lower =
        Read(a_, "all_scores",
             "?orderBy=%22score_br%22&endAt=" + page[b_.id]["score_br"].dump() + "&limitToLast=1");
    EXPECT_EQ(lower.size(), 1u);
    EXPECT_TRUE(lower.contains(b_.id));
}

TEST_F(ProgressTest, ARunningServersStreamsShowTheSeasonTheOperatorStarts) {
    WonBy(a_, b_);
    ASSERT_EQ(Submit(a_, 2, kBrazilian).status, 200u);
    ASSERT_EQ(Call(a_, "UpdateName", {{"name", "Alice"}}).status, 200u);
    EventStream reset(Client().Port(), "/db/meta/leaderboard/reset.json", a_.ticket);
    // The stream first sends the current value. It has to be taken before the command runs, or the
    // later Next would return this null instead of the change.
    ASSERT_EQ(reset.Next()["data"], nullptr);

    // The command runs as a process of its own on the database file that the running server has
    // open, so the stream must report a change the server did not make itself.
    auto command = std::string(CHECKERS_SERVER_BINARY) + " season --db '" +
                   (dir_ / "server.db").string() + "' > /dev/null";
    auto before = std::time(nullptr);
    ASSERT_EQ(std::system(command.c_str()), 0);
    auto seen = reset.Next(std::chrono::milliseconds(3000));
    ASSERT_TRUE(seen.is_object()) << "no change within 3 s";
    auto next = seen["data"].get<std::int64_t>();
    // The reset time is in seconds and lies seven days ahead. The clock is read before and after
    // the command, which brackets the moment it ran without assuming how long it took.
    EXPECT_GE(next, before + 7 * 24 * 3600);
    EXPECT_LE(next, std::time(nullptr) + 7 * 24 * 3600);

    // The score is gone and the name is kept. Avatar and badge were not set in this test, yet the
    // record holds values for both.
    EXPECT_EQ(Read(a_, "all_scores/" + a_.id),
              (json{{"name", "Alice"}, {"avatar", "2"}, {"badge", 0}}));
    EXPECT_TRUE(Read(a_, "ranks").is_null());
    auto page = Read(a_, "all_scores", "?orderBy=%22score_br%22&startAt=%22%22&limitToLast=10");
    // Alice's record still exists but has no score_br, so the page is an empty object, unlike the
    // null of a path that holds nothing.
    EXPECT_EQ(page, json::object());
    // The new season starts from nothing; the result scored before stays scored.
    EXPECT_EQ(Status(Submit(a_, 2, kBrazilian)), "PERMISSION_DENIED");
    // A fresh win is worth 2 again and not 4, because the total before the season no longer
    // counts.
    WonBy(a_, c_);
    ASSERT_EQ(Submit(a_, 2, kBrazilian).status, 200u);
    EXPECT_EQ(ClientRank(b_, 2), 1);
}

}  // namespace
}  // namespace servertest
