// The board value type, the static helpers and the rule-set holder.
#include <stdexcept>

#include "RulesTestSupport.h"

namespace rules::testing {
namespace {

// The four points leave the board on different sides, and the lookup must answer them with no
// token. 4/4 lies on the board but is empty at the start, and it gives the same answer.
TEST(Board, LookupsOffTheBoardYieldNone) {
    const Board board = Board::Initial();
    for (const Coords c : {Coords{0, 5}, Coords{9, 1}, Coords{3, 0}, Coords{-2, 9}}) {
        EXPECT_FALSE(Checkers::GetTokenData(c, board)) << c.ToString();
    }
    EXPECT_FALSE(Checkers::GetTokenData({4, 4}, board));
    const auto token = Checkers::GetTokenData({3, 3}, board);
    ASSERT_TRUE(token);
    EXPECT_EQ(*token, TokenData(3, 3, Players::Player2, Promotions::Normal, Specials::None));
}

TEST(Board, CopiesAreIndependent) {
    const Board source = Board::Initial();
    // Removing a token, changing a mark and adding a king touch different parts of the board, so a
    // copy that shared one of them with its source would show up in the comparison below.
    Board copy = Checkers::CopyData(source);
    copy.Remove(3, 3);
    copy.SetState(1, 1, Specials::Used);
    copy.Set({4, 4, Players::Player1, Promotions::King, Specials::None});
    EXPECT_EQ(source, Board::Initial());
    EXPECT_NE(copy, source);
    // The cast selects the overload for coordinate lists. A null list is copied as an empty one.
    EXPECT_TRUE(Checkers::CopyData(static_cast<const CoordsList*>(nullptr)).empty());
}

TEST(Board, ClearTokenStatesKeepsUsedAndDropsPlaceholders) {
    Board board;
    board.Set({1, 1, Players::Player2, Promotions::Normal, Specials::Used});
    board.Set({3, 3, Players::Player2, Promotions::Normal, Specials::Source});
    board.Set({5, 5, Players::Player1, Promotions::King, Specials::Target});
    board.Set(TokenData(7, 7));  // a placeholder: counts as empty
    // A placeholder can be looked up with At, yet it does not occupy its square. Code that needs a
    // real token must therefore ask Occupied or IsEmpty, not just whether At has a value.
    EXPECT_FALSE(board.Occupied(7, 7));
    EXPECT_TRUE(board.At(7, 7)->IsEmpty());
    // A Used token has been taken in a capture that is still running, so its mark must outlive the
    // clearing. Source and Target are hints for the next step and go, while the rank stays.
    Checkers::ClearTokenStates(board);
    EXPECT_EQ(board.StateAt(1, 1), Specials::Used);
    EXPECT_EQ(board.StateAt(3, 3), Specials::None);
    EXPECT_EQ(board.StateAt(5, 5), Specials::None);
    EXPECT_TRUE(board.IsKingAt(5, 5));
    EXPECT_FALSE(board.At(7, 7));
}

TEST(Board, CoordsAndNames) {
    // The two forms differ: ToString gives column and row as numbers, Name gives the column as a
    // letter.
    EXPECT_EQ(Coords(3, 4).ToString(), "3/4");
    EXPECT_EQ(Coords(3, 4).Name(), "C4");
    EXPECT_TRUE(Coords(8, 8).ValidPosition());
    EXPECT_FALSE(Coords(0, 8).ValidPosition());
    EXPECT_EQ(Opponent(Players::Player1), Players::Player2);
    EXPECT_EQ(Opponent(Players::Player2), Players::Player1);
}

TEST_F(RulesTest, FreshGameIsRunning) {
    Checkers game(Players::Player2, Board::Initial(), true, std::nullopt);
    EXPECT_EQ(game.GetWinner(), GameEnd::Running);
    EXPECT_EQ(game.GetActivePlayer(), Players::Player2);
    EXPECT_FALSE(game.HasSelection());
    // Player2 is active already, so this call must leave the turn where it is.
    game.SetActiveP2();
    EXPECT_EQ(game.GetActivePlayer(), Players::Player2);
}

TEST_F(RulesTest, RuleSetChoiceIsStoredAndMirrored) {
    // A fresh store holds no choice, which is how the default, Brazilian, is observed.
    engine::PreferenceStore::Install(std::make_unique<engine::PreferenceStore>());
    EXPECT_EQ(RulesSetConfig::GetRuleSet(), RuleSet::Brazilian);
    LogCapture log;
    RulesSetConfig::SetRuleSet(RuleSet::English);
    EXPECT_EQ(engine::PreferenceStore::Get().GetString("rule_set"), "English");
    // The reference stays valid across the second SetRuleSet below and must show the new values
    // without being fetched again.
    const RulesData& data = RulesData::Instance();
    EXPECT_EQ(data.activeRuleSet, RuleSet::English);
    EXPECT_EQ(data.GetMaximumKingJumpsForActiveRuleSet(), 1);
    EXPECT_FALSE(data.CanManCaptureBackwards());
    EXPECT_EQ(data.GetMatchMakingQueueName(), "LiveQueue002");
    EXPECT_EQ(data.GetLocaKeyForActiveRuleSet(), "title_ruleset_english");
    EXPECT_EQ(data.GetIconPathForActiveRuleSet(), "Textures/ICO_GameModeEng_idle");
    EXPECT_TRUE(log.Has("[RuleSets] Active Rule Set set to: English"));

    RulesSetConfig::SetRuleSet(RuleSet::Brazilian);
    EXPECT_EQ(data.GetMaximumKingJumpsForActiveRuleSet(), 7);
    EXPECT_TRUE(data.CanManCaptureBackwards());
    EXPECT_EQ(data.GetMatchMakingQueueName(), "LiveQueue001");
    EXPECT_EQ(data.GetLocaKeyForActiveRuleSet(), "title_ruleset_brazilian");
}

TEST_F(RulesTest, DamagedStoredRuleSetFallsBackToBrazilian) {
    // The stored text is no rule-set name. Reading it must fall back to Brazilian and log exactly
    // one warning.
    engine::PreferenceStore::Get().SetString("rule_set", "Checkers");
    LogCapture log;
    EXPECT_EQ(RulesSetConfig::GetRuleSet(), RuleSet::Brazilian);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, engine::LogLevel::Warning);
}

TEST_F(RulesTest, UnknownActiveRuleSetFailsEveryQuery) {
    RulesData& data = RulesData::Instance();
    // The two rule sets tested above do not include the value 2. Writing the field directly
    // bypasses SetRuleSet, and the queries must then throw instead of answering for some other
    // rule set.
    data.activeRuleSet = static_cast<RuleSet>(2);
    EXPECT_THROW(data.GetMaximumKingJumpsForActiveRuleSet(), std::out_of_range);
    EXPECT_THROW(data.CanManCaptureBackwards(), std::out_of_range);
    EXPECT_THROW(data.GetMatchMakingQueueName(), std::out_of_range);
    EXPECT_THROW(data.GetLocaKeyForActiveRuleSet(), std::out_of_range);
    EXPECT_THROW(data.GetIconPathForActiveRuleSet(), std::out_of_range);
}

}  // namespace
}  // namespace rules::testing
