// Game records of online matches from the server's turns, and finding them by their key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "records/Pdn.h"
#include "rules/MoveText.h"
#include "session/MatchRecorder.h"

namespace session {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as written, so the comparisons and the search for "]\n" see the
// file's real line ends.
std::string Text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The move text: everything after the tag pairs.
std::string MoveText(const std::string& text) {
    // The last "]\n" closes the last tag pair, and adding 2 steps over both characters. This holds
    // as long as no line of the moves ends in a bracket.
    return text.substr(text.rfind("]\n") + 2);
}

class MatchRecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder carries the running test's name, so tests do not see each other's records.
        // Clearing it first drops what an aborted run left behind.
        folder_ = fs::path(::testing::TempDir()) /
                  ("records-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The first legal turns of a match as the player who opens it sees the board, and the same
    // match as his opponent sees it.
    static std::pair<ServerRecord, ServerRecord> BothViews(rules::RuleSet ruleSet, int turns) {
        // Each view calls its own local player Player2. The opener's win is therefore Player2Wins
        // here and Player1Wins in the opponent's copy below.
        ServerRecord opener{.ruleSet = ruleSet,
                            .localStarted = true,
                            .end = rules::GameEnd::Player2Wins,
                            .endedMs = 1'766'620'800'000};  // 2025-12-25
        rules::TurnPosition position{rules::Board::Initial(), rules::Players::Player2, 0};
        for (int i = 0; i < turns; ++i) {
            // Taking the first legal turn makes the game repeatable, and its legality is what lets
            // the result of ApplyTurn be dereferenced unchecked.
            const auto turn = rules::LegalTurns(position, ruleSet).front();
            opener.turns.push_back(turn);
            position = rules::ApplyTurn(position, ruleSet, turn, 1000)->next;
        }
        ServerRecord other = opener;
        other.localStarted = false;
        other.end = rules::GameEnd::Player1Wins;
        for (auto& turn : other.turns)
            for (auto& step : turn)
                step = {rules::Mirror(step.from), rules::Mirror(step.to)};
        return {opener, other};
    }

    fs::path folder_;
};

TEST_F(MatchRecorderTest, BothPlayersWriteTheSameMovesFromTheServersTurns) {
    for (const auto ruleSet : {rules::RuleSet::English, rules::RuleSet::Brazilian}) {
        SCOPED_TRACE(rules::RuleSetName(ruleSet));
        // Both rule sets save with the same end time and key, hence under the same file name, so
        // the first pass must not leave a file for the second to find.
        fs::remove_all(folder_);
        const auto [opener, other] = BothViews(ruleSet, 6);
        // The local player's name comes before the opponent's, so the two views pass Ann and Bob
        // in opposite order.
        const auto a = MatchRecorder::SaveServer(folder_ / "a",
                                                 {"Online match", "Ann", "Bob", "0a1b"}, opener);
        const auto b =
            MatchRecorder::SaveServer(folder_ / "b", {"Online match", "Bob", "Ann", "0a1b"}, other);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(MoveText(Text(*a)), MoveText(Text(*b)));
        EXPECT_EQ(Text(*a),
                  Text(*b));  // the names stand on the same colours, the date is the end's
        EXPECT_NE(Text(*a).find("[Date \"2025.12.25\"]"), std::string::npos) << Text(*a);
        EXPECT_EQ(a->filename().string(), "20251225-000000-0a1b.pdn");
        EXPECT_EQ(FindRecord(folder_ / "a", "0a1b"), a);
        const auto games = records::ParsePdn(Text(*a));
        ASSERT_TRUE(std::holds_alternative<std::vector<records::PdnGame>>(games));
        // Each side's turn counts as one move, so six turns give six entries, not three numbered
        // pairs.
        EXPECT_EQ(std::get<std::vector<records::PdnGame>>(games).at(0).moves.size(), 6u);
    }
}

TEST_F(MatchRecorderTest, TurnsTheRulesRefuseMakeNoRecord) {
    auto [opener, other] = BothViews(rules::RuleSet::English, 4);
    // Turn 1 belongs to the opponent and turn 2 to the opener. Once swapped, the opener would move
    // twice in a row, which the replay has to refuse.
    std::swap(opener.turns[1], opener.turns[2]);
    EXPECT_FALSE(
        MatchRecorder::SaveServer(folder_, {"Online match", "Ann", "Bob", "0a1b"}, opener));
    opener.turns.clear();
    EXPECT_FALSE(
        MatchRecorder::SaveServer(folder_, {"Online match", "Ann", "Bob", "0a1b"}, opener));
    // A refused save may leave the folder behind, but no file in it.
    EXPECT_FALSE(fs::exists(folder_) && !fs::is_empty(folder_));
}

TEST_F(MatchRecorderTest, OnlySafeKeysJoinTheFileNameAndFindARecord) {
    // A key is 1 to 32 hex digits in either case: the first entry has exactly 32, the fourth has
    // 33, and "g1" fails on its first letter.
    const struct {
        const char* key;
        bool valid;
    } cases[] = {{"0123456789abcdef0123456789ABCDEF", true},
                 {"7", true},
                 {"", false},
                 {"0123456789abcdef0123456789abcdef0", false},
                 {"../x", false},
                 {"a b", false},
                 {"g1", false},
                 {"*", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsRecordKey(c.key), c.valid) << c.key;
    EXPECT_TRUE(IsRecordKey(NewRecordKey()));
    EXPECT_NE(NewRecordKey(), NewRecordKey());

    const auto [opener, other] = BothViews(rules::RuleSet::English, 2);
    // A bad key does not cost the player the record. It is left out of the name, so the file stays
    // inside the folder and carries the time alone.
    const auto unsafe =
        MatchRecorder::SaveServer(folder_, {"Online match", "Ann", "Bob", "../x"}, opener);
    ASSERT_TRUE(unsafe);
    EXPECT_EQ(unsafe->parent_path(), folder_);
    EXPECT_EQ(unsafe->filename().string(), "20251225-000000.pdn");
    // A lookup with a bad key, an unknown key or a folder that does not exist gives an empty
    // result.
    EXPECT_FALSE(FindRecord(folder_, "../x"));
    EXPECT_FALSE(FindRecord(folder_, "0a1b"));
    EXPECT_FALSE(FindRecord(folder_ / "missing", "0a1b"));
}

}  // namespace
}  // namespace session
