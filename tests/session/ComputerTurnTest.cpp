// The computer's turns: delays, multiple captures, stale searches and failed moves.
#include <regex>

#include "MatchFixture.h"

namespace session::test {
namespace {

using rules::Players;
using rules::RuleSet;
using settings::ColorSelectionTypes;

class ComputerTurnTest : public MatchFixture {
  protected:
    // Saved games with Player1 (the computer, moving down the board) to move, English rules.
    static SaveStore ComputerToMove(std::vector<rules::TokenData> tokens,
                                    std::optional<rules::TokenData> selection = std::nullopt) {
        SaveStore s;
        s.ActivePlayer = Players::Player1;
        s.Color = ColorSelectionTypes::Black;
        s.Difficulty = 1;
        std::sort(tokens.begin(), tokens.end(), [](auto& a, auto& b) {
            return a.PosX != b.PosX ? a.PosX < b.PosX : a.PosY < b.PosY;
        });
        s.TokenList = std::move(tokens);
        s.Selection = selection;
        return s;
    }
};

TEST_F(ComputerTurnTest, MovesComeOneTenthToOneSecondAfterTheSearch) {
    StartMatchSession();
    Choose(RuleSet::Brazilian, ColorSelectionTypes::Black);
    EnterMatch();
    mode_->AutoPlayLocal = true;
    ASSERT_TRUE(RunUntil([&] { return CountLogged(") Action: ") >= 12; }, 120.0));
    const std::regex waits(R"(AI waits: (\d+)ms)");
    int checked = 0;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::smatch m;
        if (!std::regex_search(lines_[i].second, m, waits))
            continue;
        const int ms = std::stoi(m[1]);
        EXPECT_GE(ms, 100);
        EXPECT_LE(ms, 1000);
        for (std::size_t j = i + 1; j < lines_.size(); ++j)
            if (lines_[j].second.find(") Action: ") != std::string::npos) {
                EXPECT_NEAR(lines_[j].first - lines_[i].first, ms / 1000.0, 0.034);
                ++checked;
                break;
            }
    }
    EXPECT_GE(checked, 10);
}

TEST_F(ComputerTurnTest, SecondStepOfAMultipleCaptureFollowsWithoutAPause) {
    rules::RulesSetConfig::SetRuleSet(RuleSet::English);
    // E7 takes D6 and then B4: E7 -> C5 -> A3.
    WriteSave(ComputerToMove({Man("E7", Players::Player1), Man("H8", Players::Player1),
                              Man("D6", Players::Player2), Man("B4", Players::Player2),
                              Man("H2", Players::Player2)}));
    StartMatchSession();
    EnterMatch(true);
    ASSERT_TRUE(RunUntil([&] { return CountLogged("(Player1) Action: C5 -> A3") == 1; }));
    const double first = LoggedAt("(Player1) Action: E7 -> C5");
    const double second = LoggedAt("(Player1) Action: C5 -> A3");
    ASSERT_GT(first, 0.0);
    EXPECT_EQ(CountLogged("AI waits"), 1);
    // The second step waits only for the first one's animation (and a frame or two for the
    // search), never the 0.1 s or more of a delay on top of it.
    EXPECT_GE(second - first, 0.6 - 0.02);
    EXPECT_LT(second - first, 0.6 + 0.09);
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player2);
}

TEST_F(ComputerTurnTest, ANewMatchNeverPlaysTheOldSearchOnItsBoard) {
    StartMatchSession();
    Choose(RuleSet::English, ColorSelectionTypes::White);  // the computer starts
    EnterMatch();
    // Restarted while the search runs, then while its move waits out the delay.
    for (const bool duringDelay : {false, true}) {
        SCOPED_TRACE(duringDelay ? "during the delay" : "during the search");
        if (duringDelay) {
            // The computer is to move again only in a new match.
            const int before = CountLogged("[GameMode] Match started");
            mode_->ActionStartNewGame();
            ASSERT_TRUE(RunUntil([&] { return CountLogged("[GameMode] Match started") > before; }));
        }
        const int started = CountLogged("[GameMode] Match started");
        const int waits = CountLogged("AI waits");
        if (duringDelay)
            ASSERT_TRUE(RunUntil([&] { return CountLogged("AI waits") > waits; }));
        else
            ASSERT_TRUE(RunUntil([&] { return mode_->CurrentSearch() != 0; }));
        const engine::TaskId old = mode_->CurrentSearch();
        ASSERT_NE(old, 0u);
        const int actions = CountLogged("(Player1) Action");
        mode_->ActionStartNewGame();
        ASSERT_TRUE(RunUntil([&] { return CountLogged("[GameMode] Match started") > started; }));
        EXPECT_EQ(CountLogged("(Player1) Action"), actions);
        // The new match's computer plays its own first move, from the start position.
        ASSERT_TRUE(RunUntil([&] { return CountLogged("(Player1) Action") > actions; }));
        EXPECT_NE(mode_->CurrentSearch(), old);
        EXPECT_EQ(mode_->GameInstance->GetTokenList().size(), 24u);
    }
}

TEST_F(ComputerTurnTest, AFailedMoveInAMultipleCaptureHandsTheTurnOverCleanly) {
    rules::RulesSetConfig::SetRuleSet(RuleSet::English);
    // The computer went E7 over D6 to C5 and must go on over B4; D6 is taken but still shown.
    WriteSave(ComputerToMove(
        {Man("C5", Players::Player1, rules::Specials::Source), Man("H8", Players::Player1),
         Man("D6", Players::Player2, rules::Specials::Used), Man("B4", Players::Player2),
         Man("A1", Players::Player2)},
        Man("C5", Players::Player1)));
    StartMatchSession();
    EnterMatch(true);
    rules::Checkers& match = *mode_->GameInstance;
    ASSERT_EQ(Selected(), Sq("C5"));
    ASSERT_TRUE(mode_->computer.GameBot);

    for (const auto& [move, line] :
         {std::pair{std::optional<ai::AIMove>(ai::AIMove{Sq("H8"), Sq("G7")}),
                    "[GameMode][AI] multi capture selection is wrong - desync ?"}}) {
        EXPECT_FALSE(mode_->AIActionValidation(move));
        EXPECT_EQ(CountLogged(line), 1);
    }
    // The turn is over as a completed one would be: the taken token is gone, no marks and no
    // selection are left, and the local player's obligations are marked.
    EXPECT_EQ(match.GetActivePlayer(), Players::Player2);
    EXPECT_FALSE(Selected());
    EXPECT_EQ(match.GetBoard().UsedMarks(), 0u);
    EXPECT_FALSE(match.GetBoard().Occupied(4, 6));
    EXPECT_EQ(mode_->winner, rules::GameEnd::Running);
    EXPECT_TRUE(mode_->computer.GameBot->GetMoveTree().Root.IsEmpty());
    EXPECT_TRUE(match.HasMandatoryCapture());  // B4 takes C5 now that D6 is free
    Settle();
    EXPECT_EQ(FindToken(4, 6), nullptr);
    TapToken("A1");
    EXPECT_FALSE(Selected());
    TapToken("B4");
    EXPECT_EQ(Selected(), Sq("B4"));
    TapSquare("D6");
    EXPECT_EQ(match.GetActivePlayer(), Players::Player1);
}

TEST_F(ComputerTurnTest, NoMoveAtAllAlsoHandsTheTurnOver) {
    StartMatchSession();
    Choose(RuleSet::English, ColorSelectionTypes::White);
    EnterMatch();
    ASSERT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player1);
    EXPECT_FALSE(mode_->AIActionValidation(std::nullopt));
    EXPECT_EQ(CountLogged("[GameMode] Move not found"), 1);
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player2);
    Settle();
    TapToken("C3");
    EXPECT_EQ(Selected(), Sq("C3"));
}

TEST_F(ComputerTurnTest, MatchmakingTimeoutStartsABotMatchWithThePersonasDifficulty) {
    StartMatchSession();
    ReachMainMenu();
    Frames(1);
    const double start = runtime_.Time();
    match_->changed.Raise(MatchmakingStates::Timout);
    EXPECT_EQ(popups_->shown.front(), "MatchFound");
    // 2.3 to 3.9 s for the persona, then 3 s of loading before the match is asked for.
    ASSERT_TRUE(RunUntil([&] { return controller_->PendingState() == States::Game; }));
    EXPECT_GE(runtime_.Time() - start, 5.3 - 0.02);
    EXPECT_LE(runtime_.Time() - start, 6.9 + 0.02);
    ASSERT_TRUE(RunUntil([&] { return InState(States::Game) && mode_->GameInstance; }));
    EXPECT_TRUE(mode_->IsTimeoutBot);
    EXPECT_FALSE(mode_->IsSinglePlayer());
    EXPECT_EQ(mode_->namePlayer1, mode_->computer.BotConfig.Name);
    EXPECT_EQ(mode_->AIDifficulty,
              settings::Storage::Instance().GetDifficulty(mode_->computer.BotConfig.Difficulty));
    // A bot match is timed and never saved.
    EXPECT_TRUE(mode_->Timer->Active);
    mode_->SaveGameState();
    EXPECT_FALSE(std::filesystem::exists(assets_ / SAVE_GAME_FILE));

    // The bot takes 4 to 14 s for a move, like a person would.
    mode_->AutoPlayLocal = true;
    ASSERT_TRUE(RunUntil([&] { return CountLogged("AI waits") >= 4; }, 90.0));
    const std::regex waits(R"(AI waits: (\d+)ms)");
    for (const auto& [t, line] : lines_) {
        std::smatch m;
        if (std::regex_search(line, m, waits)) {
            EXPECT_GE(std::stoi(m[1]), 4000);
            EXPECT_LE(std::stoi(m[1]), 14000);
        }
    }
}

}  // namespace
}  // namespace session::test
