/*
 * Tests MatchHistoryService on a fake database that holds each read and write until the test
 * answers it. A login makes the service read the account's history, AnswerRead() delivers the
 * records, and a submitted match appears both in GetMatches() and as a held write whose Done the
 * test may call, delay or fail. The tests cover parsing of stored records, the limit on their
 * number, account switches and the followed change stream. Logging in comes before answering,
 * because the login is what queues the read.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeAccount.h"
#include "FakeDatabase.h"
#include "progression/MatchHistoryService.h"

namespace progression {
namespace {

using nlohmann::json;
using rules::GameEnd;
using settings::ColorSelectionTypes;
using test::FakeAccount;

constexpr const char* kOwn = "A1B2C3D4E5F60718";
constexpr const char* kOther = "0F0F0F0F0F0F0F0F";
constexpr const char* kOpponent = "00AA00AA00AA00AA";

// The fake that also keeps the direct writes the history makes.
class HistoryDatabase : public test::FakeDatabase {
  public:
    // Done is kept with the write and not called, so a test can look at the list while the write
    // is still open and choose its outcome later.
    struct Write {
        std::string Method;
        std::string Path;
        json Value;
        ResultHandler Done;
    };
    // Set() is not overridden, so a write made that way would still be dropped by the base fake
    // and leave no trace here.
    void Update(const std::string& path, const json& members, ResultHandler done) override {
        writes.push_back({"update", path, members, std::move(done)});
    }
    void Remove(const std::string& path, ResultHandler done) override {
        writes.push_back({"remove", path, nullptr, std::move(done)});
    }
    std::vector<Write> writes;
};

// Uses the stored numbers: results 1, 2 and 3 stand for a win of player 1, a win of player 2 and a
// draw; colour 1 is white and 0 is black.
json Record(const std::string& opponent, int result, int colour = 1) {
    return {{"PlayerId", kOpponent}, {"Opponent", opponent}, {"Result", result}, {"Color", colour}};
}

// `count` stored records, keys 1000, 1001, ...
json Stored(int count) {
    // Starts as an object so that a count of 0 gives {} and not null.
    json records = json::object();
    for (int i = 0; i < count; ++i)
        records[std::to_string(1000 + i)] = Record("P" + std::to_string(i), 2);
    return records;
}

// A played match as the session hands it on.
Match Played(const std::string& id, const std::string& name, GameEnd result,
             ColorSelectionTypes colour, std::optional<rules::RuleSet> ruleSet) {
    Match match;
    match.OpponentId = id;
    match.Opponent = name;
    match.Result = result;
    match.Color = colour;
    match.RuleSet = ruleSet;
    return match;
}

class MatchHistoryServiceTest : public ::testing::Test {
  protected:
    MatchHistoryServiceTest() {
        auto database = std::make_unique<HistoryDatabase>();
        // Taken before the connector becomes the owner, and valid for as long as the connector
        // holds the database.
        db_ = database.get();
        connector_.Init(std::move(database));
        service_ = std::make_unique<MatchHistoryService>(connector_, account_);
    }
    // The name and opponent id are valid, so whether this match is written depends only on the
    // login state.
    void Submit(GameEnd result = GameEnd::Player2Wins) {
        service_->SubmitMatch(Played(kOpponent, "Opponent", result, ColorSelectionTypes::White,
                                     rules::RuleSet::English));
    }
    // Keeps the order of the service's list, which lets a test check sorting and content in one
    // comparison.
    std::vector<std::string> Opponents() const {
        std::vector<std::string> names;
        for (const Match& match : service_->GetMatches())
            names.push_back(match.Opponent);
        return names;
    }
    std::vector<std::string> Removed() const {
        std::vector<std::string> paths;
        for (const auto& write : db_->writes)
            if (write.Method == "remove")
                paths.push_back(write.Path);
        return paths;
    }

    FirebaseConnector connector_;
    HistoryDatabase* db_ = nullptr;
    FakeAccount account_;
    // Declared last, so it is destroyed before the connector and the account it was built with.
    std::unique_ptr<MatchHistoryService> service_;
};

TEST_F(MatchHistoryServiceTest, TheLoginLoadsTheOwnHistoryInKeyOrderAndSkipsBadRecords) {
    int received = 0;
    // Adds only successful reports, since false adds 0.
    auto sub = service_->OnMatchReceived.Subscribe([&](bool ok) { received += ok; });
    account_.LogIn(kOwn);
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, std::string("all_matches/") + kOwn);
    EXPECT_EQ(db_->reads.front().Query.OrderBy, "$key");
    // The keys are out of order on purpose, so First, Second, Third can only come from sorting.
    // Numbers stored as text still count: Result "2" is read as a win of player 2. A null record,
    // a record without a result and the keys "abc" and "0017" are skipped, whereas a bad or
    // numeric PlayerId costs only the id and the match stays.
    db_->AnswerRead({
        {"1700000300", Record("Third", 3, 0)},
        {"1700000100", Record("First", 1)},
        {"1700000200", {{"Opponent", "Second"}, {"Result", "2"}, {"Color", "1"}}},  // no id
        {"1700000400", nullptr},                                                    // no record
        {"1700000500", {{"Opponent", "NoResult"}, {"Color", 1}}},
        {"abc", Record("BadKey", 2)},
        {"0017", Record("PaddedKey", 2)},
        {"1700000600",
         {{"PlayerId", "../x"}, {"Opponent", "BadId"}, {"Result", "x"}, {"Color", 7}}},
        {"1700000700", {{"PlayerId", 5}, {"Opponent", "NumberId"}, {"Result", 2}, {"Color", 0}}},
    });
    EXPECT_EQ(Opponents(),
              (std::vector<std::string>{"First", "Second", "Third", "BadId", "NumberId"}));
    const std::vector<Match> matches = service_->GetMatches();
    EXPECT_EQ(matches[0].OpponentId, kOpponent);
    EXPECT_EQ(matches[0].Result, GameEnd::Player1Wins);
    EXPECT_EQ(matches[1].OpponentId, "");
    EXPECT_EQ(matches[1].Result, GameEnd::Player2Wins);
    EXPECT_EQ(matches[2].Color, ColorSelectionTypes::Black);
    // An id that is no player id never reaches a path; an unreadable result is no win.
    EXPECT_EQ(matches[3].OpponentId, "");
    EXPECT_EQ(matches[3].Result, GameEnd::Running);
    EXPECT_EQ(matches[4].OpponentId, "");
    // None of these records has a RuleSet member, and its absence is kept as an empty optional
    // instead of a default.
    EXPECT_FALSE(matches[0].RuleSet);
    EXPECT_TRUE(service_->Loaded());
    EXPECT_EQ(received, 2);  // the switch to the account, then its load
}

TEST_F(MatchHistoryServiceTest, ASecondLoadDoesNothingEvenAfterAFailedOne) {
    account_.LogIn(kOwn);
    bool failed = false;
    auto sub = service_->OnMatchReceived.Subscribe([&](bool ok) { failed = !ok; });
    // A failed read still uses up the one load of this account: neither an explicit LoadMatches()
    // nor a repeated login sends another.
    db_->AnswerRead(nullptr, false);
    EXPECT_TRUE(failed);
    service_->LoadMatches();
    account_.LogIn(kOwn);
    EXPECT_TRUE(db_->reads.empty());
}

TEST_F(MatchHistoryServiceTest, ASubmitWritesTheRecordUnderTheOwnIdOnly) {
    account_.LogIn(kOwn);
    // Null with Ok set is the answer for a player with no history, so this counts as a load with
    // an empty list.
    db_->AnswerRead(nullptr);
    std::vector<bool> submitted;
    auto sub = service_->OnMatchSubmitted.Subscribe([&](bool ok) { submitted.push_back(ok); });
    Submit(GameEnd::Draw);
    ASSERT_EQ(db_->writes.size(), 1u);
    // A copy, because the second submit appends to writes and may move its elements, while this
    // one is still used at the end.
    const auto write = db_->writes.front();
    const Match added = service_->GetMatches().back();
    // The key in the path must be the key of the match in the list, otherwise a later removal
    // would address a different record.
    EXPECT_EQ(write.Path, std::string("all_matches/") + kOwn + "/" + added.Key());
    // A draw is written as 3 and white as 1, the same numbers that the load reads back.
    EXPECT_EQ(write.Value, (json{{"PlayerId", kOpponent},
                                 {"Opponent", "Opponent"},
                                 {"Result", 3},
                                 {"Color", 1},
                                 {"RuleSet", 1}}));
    // The submitted event comes from the database's answer and not from the submit itself.
    write.Done({true, nullptr, ""});
    EXPECT_EQ(submitted, std::vector<bool>{true});

    // An opponent id that is no player id is stored empty.
    service_->SubmitMatch(
        Played("not/an/id", "Bot", GameEnd::Player1Wins, ColorSelectionTypes::Black, std::nullopt));
    EXPECT_EQ(db_->writes.back().Value["PlayerId"], "");
    EXPECT_FALSE(db_->writes.back().Value.contains("RuleSet"));
    // Two matches in one second keep two keys.
    EXPECT_NE(db_->writes.back().Path, write.Path);
}

// The key of the match's game record goes with it; only a safe key is written or read.
TEST_F(MatchHistoryServiceTest, TheRecordKeyIsKeptOnlyWhenItIsSafe) {
    account_.LogIn(kOwn);
    // The three records differ in their MatchID: a plain key is kept, while one with path
    // characters and one that is a number load as an empty key. The match itself stays in each
    // case.
    db_->AnswerRead({{"1700000100",
                      {{"PlayerId", kOpponent},
                       {"Opponent", "Kept"},
                       {"Result", 1},
                       {"Color", 1},
                       {"MatchID", "00ff00ff"}}},
                     {"1700000200",
                      {{"PlayerId", kOpponent},
                       {"Opponent", "Dropped"},
                       {"Result", 1},
                       {"Color", 1},
                       {"MatchID", "../../x"}}},
                     {"1700000300",
                      {{"PlayerId", kOpponent},
                       {"Opponent", "Number"},
                       {"Result", 1},
                       {"Color", 1},
                       {"MatchID", 12}}}});
    const auto loaded = service_->GetMatches();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].MatchId, "00ff00ff");
    EXPECT_EQ(loaded[1].MatchId, "");
    EXPECT_EQ(loaded[2].MatchId, "");
    // The same rule on the way out: "a/b" would add a level to a path, and an empty key names
    // nothing, so for both the member is left out of the record.
    for (const auto& [key, written] :
         {std::pair("0123456789abcdef", true), std::pair("a/b", false), std::pair("", false)}) {
        Match played = Played(kOpponent, "Opponent", GameEnd::Draw, ColorSelectionTypes::White,
                              rules::RuleSet::English);
        played.MatchId = key;
        service_->SubmitMatch(played);
        EXPECT_EQ(db_->writes.back().Value.contains("MatchID"), written) << key;
        if (written)
            EXPECT_EQ(db_->writes.back().Value["MatchID"], key);
        // The list must agree with what was written, so a refused key is emptied there as well.
        EXPECT_EQ(service_->GetMatches().back().MatchId, written ? key : "");
    }
}

TEST_F(MatchHistoryServiceTest, NothingIsWrittenWithoutAValidLoginOrName) {
    // Three refusals follow: nobody is logged in, the id is not hexadecimal, and finally the login
    // is valid but the opponent has no name.
    Submit();
    account_.LogIn("not-hex");
    Submit();
    account_.LogIn(kOwn);
    db_->AnswerRead(nullptr);
    service_->SubmitMatch(Played("", "", GameEnd::Player2Wins, ColorSelectionTypes::White, {}));
    // A refused match must not stay in the local list either, or it would be shown without ever
    // being stored.
    EXPECT_TRUE(db_->writes.empty());
    EXPECT_TRUE(service_->GetMatches().empty());
}

// At most MaxEntries - 1 records stay after a submit; the oldest go first, remotely too.
TEST_F(MatchHistoryServiceTest, ASubmitKeepsAtMostNineRecords) {
    // For 12 stored records four go, keys 1000 to 1003. The remaining eight and the new match make
    // nine. With 8 stored nothing goes, as 8 + 1 is already nine.
    struct Case {
        int stored;
        int removed;
    };
    for (Case c : {Case{0, 0}, Case{8, 0}, Case{9, 1}, Case{12, 4}}) {
        SCOPED_TRACE(c.stored);
        // The database is shared by all cases, so writes of the case before would otherwise count
        // as removals of this one.
        db_->writes.clear();
        // A service loads an account only once, so each case needs a new one for the login to read
        // again.
        service_ = std::make_unique<MatchHistoryService>(connector_, account_);
        std::vector<std::string> evicted;
        auto sub = service_->OnMatchRemoved.Subscribe(
            [&](const Match& match) { evicted.push_back(match.Key()); });
        account_.LogIn(kOwn);
        db_->AnswerRead(Stored(c.stored));
        Submit();
        std::vector<std::string> expected;
        for (int i = 0; i < c.removed; ++i)
            expected.push_back(std::to_string(1000 + i));
        EXPECT_EQ(evicted, expected);
        std::vector<std::string> paths;
        for (const std::string& key : expected)
            paths.push_back(std::string("all_matches/") + kOwn + "/" + key);
        // Each eviction reported locally must have its remove in the database, in the same order,
        // oldest key first.
        EXPECT_EQ(Removed(), paths);
        EXPECT_EQ(service_->GetMatches().size(),
                  static_cast<std::size_t>(c.stored - c.removed + 1));
        EXPECT_EQ(service_->GetMatches().back().Opponent, "Opponent");
    }
}

TEST_F(MatchHistoryServiceTest, AnAccountSwitchDropsTheListAndLoadsTheNewAccount) {
    account_.LogIn(kOwn);
    db_->AnswerRead(Stored(3));
    Submit();
    // Held back to play an answer that arrives after the account has changed.
    auto late = std::move(db_->writes.back().Done);
    ASSERT_EQ(service_->GetMatches().size(), 4u);

    account_.LogIn(kOther);
    // The list empties with the switch itself, before the new account's read is answered, so
    // matches of the first player never show under the second.
    EXPECT_TRUE(service_->GetMatches().empty());
    ASSERT_EQ(db_->reads.size(), 1u);
    EXPECT_EQ(db_->reads.front().Path, std::string("all_matches/") + kOther);
    int submitted = 0;
    auto sub = service_->OnMatchSubmitted.Subscribe([&](bool) { ++submitted; });
    late({true, nullptr, ""});  // the previous account's write is no longer this list's
    EXPECT_EQ(submitted, 0);
    db_->AnswerRead({{"1700000000", Record("OfB", 2)}});
    EXPECT_EQ(Opponents(), std::vector<std::string>{"OfB"});
    Submit();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // path begins with the new account's folder.
    EXPECT_EQ(db_->writes.back().Path.rfind(std::string("all_matches/") + kOther + "/", 0), 0u);
}

TEST_F(MatchHistoryServiceTest, AFollowedListTakesEachStoredChangeAndKeepsUnstoredMatches) {
    account_.LogIn(kOwn);
    db_->AnswerRead(Stored(1));
    {
        // The stream is open for as long as this object lives, and the inner scope exists to end
        // it before the last check.
        engine::Subscription following = service_->Follow();
        EXPECT_EQ(db_->listened, std::string("all_matches/") + kOwn);
        EXPECT_TRUE(*db_->streamOpen);
        Submit();
        // The write fails, so the match is in the local list but will be missing from the stored
        // value that arrives next.
        db_->writes.back().Done({false, nullptr, "offline"});
        // A match stored from elsewhere arrives; the one that failed to store stays.
        json stored = Stored(1);
        // This key sorts after 1000 and before that of the match just submitted, which puts
        // Elsewhere in the middle of the merged list.
        stored["1000000500"] = Record("Elsewhere", 1);
        db_->onChange({true, stored, ""});
        EXPECT_EQ(Opponents(), (std::vector<std::string>{"P0", "Elsewhere", "Opponent"}));

        // An account switch follows the new account's history.
        account_.LogIn(kOther);
        EXPECT_EQ(db_->listened, std::string("all_matches/") + kOther);
        // Both streams share one flag, so it is true here only if the old stream was closed before
        // the new one opened.
        EXPECT_TRUE(*db_->streamOpen);
    }
    // The subscription survived the account switch, so its end must close the second stream and
    // not just the one it was created with.
    EXPECT_FALSE(*db_->streamOpen);
}

}  // namespace
}  // namespace progression
