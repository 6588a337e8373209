// Taking back turns against the computer where a turn is more than one step: in the middle of a
// multiple capture, and after a crowning.
#include "MatchFixture.h"

namespace session::test {
namespace {

using rules::Players;
using rules::Promotions;
using rules::RuleSet;
using settings::ColorSelectionTypes;

class TakeBackTest : public MatchFixture {
  protected:
    // An English match against the computer on these tokens, the local player (White) to move.
    void ContinueFrom(std::vector<rules::TokenData> tokens) {
        SaveStore s;
        s.ActiveMode = GameModes::PvC;
        s.ActivePlayer = Players::Player2;
        s.Color = ColorSelectionTypes::White;
        s.Difficulty = 1;
        s.TokenList = std::move(tokens);
        WriteSave(s);
        rules::RulesSetConfig::SetRuleSet(RuleSet::English);
        StartMatchSession();
        EnterMatch(true);
        Settle();
    }
    // Takes back and waits until the match stands again with the local player to move.
    void TakeBack() {
        mode_->ActionTakeBack();
        ASSERT_TRUE(RunUntil([&] {
            return InState(States::Game) && mode_->GameInstance &&
                   mode_->GameInstance->GetActivePlayer() == Players::Player2 &&
                   mode_->RunningAnimationTime <= 0.0f;
        }));
        Frames(2);
    }
    // The board's tokens as "C3:2", "A8:1K", in board order.
    std::vector<std::string> Tokens() const {
        std::vector<std::string> tokens;
        for (const auto& t : mode_->GameInstance->GetTokenList())
            tokens.push_back(t.Position().Name() + ":" + (t.Owner == Players::Player2 ? "2" : "1") +
                             (t.Rank == Promotions::King ? "K" : ""));
        std::sort(tokens.begin(), tokens.end());
        return tokens;
    }
    static std::vector<std::string> Names(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(TakeBackTest, InTheMiddleOfAMultipleCaptureTheWholeTurnGoesBack) {
    // C3 takes D4 and must go on over F6; H8 keeps the computer in the game.
    ContinueFrom({Man("C3", Players::Player2), Man("A1", Players::Player2),
                  Man("D4", Players::Player1), Man("F6", Players::Player1),
                  Man("H8", Players::Player1)});
    const auto before = Tokens();
    TapToken("C3");
    TapSquare("E5");
    Settle();
    ASSERT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player2);  // the capture goes on
    ASSERT_NE(Tokens(), before);
    ASSERT_NE(mode_->GameInstance->GetBoard().UsedMarks(), 0u);
    TakeBack();
    EXPECT_EQ(Tokens(), before);
    EXPECT_EQ(mode_->GameInstance->GetBoard().UsedMarks(), 0u);
    EXPECT_FALSE(Selected());
    // The whole capture can be played again from its start.
    Settle();
    TapToken("C3");
    EXPECT_EQ(Selected(), Sq("C3"));
    TapSquare("E5");
    Settle();
    TapSquare("G7");
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player1);
}

TEST_F(TakeBackTest, AfterACrowningTheKingIsAManAgain) {
    ContinueFrom({Man("A7", Players::Player2), Man("A1", Players::Player2),
                  Man("F6", Players::Player1), Man("H6", Players::Player1)});
    const auto before = Tokens();
    TapToken("A7");
    TapSquare("B8");
    ASSERT_TRUE(RunUntil([&] {
        return mode_->GameInstance->GetActivePlayer() == Players::Player2 &&
               !mode_->computer.RunningAIAction && mode_->RunningAnimationTime <= 0.0f;
    }));
    Frames(2);
    const auto crowned = Tokens();
    ASSERT_EQ(std::count(crowned.begin(), crowned.end(), "B8:2K"), 1);
    TakeBack();
    // The crowning and the computer's reply both went back.
    EXPECT_EQ(Tokens(), before);
    EXPECT_EQ(Tokens(), Names({"A1:2", "A7:2", "F6:1", "H6:1"}));
}

}  // namespace
}  // namespace session::test
