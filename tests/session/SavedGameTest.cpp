// The saved game as the match uses it: written, read at start-up, resumed, deleted.
#include <fstream>

#include "engine/platform/Lifecycle.h"

#include "MatchFixture.h"

namespace session::test {
namespace {

using rules::Players;
using rules::RuleSet;
using rules::Specials;
using settings::ColorSelectionTypes;

class SavedGameTest : public MatchFixture {
  protected:
    // English. The local player went C3 over D4 to E5 and must go on over F6 to G7; F2 could
    // capture G3 if it were a fresh turn, but not in the middle of E5's capture.
    static SaveStore InTheMiddleOfACapture() {
        SaveStore s;
        s.ActiveMode = GameModes::PvC;
        s.ActivePlayer = Players::Player2;
        s.Color = ColorSelectionTypes::White;
        s.Difficulty = 3;
        s.TokenList = {Man("E5", Players::Player2, Specials::Source),
                       Man("F2", Players::Player2),
                       Man("D4", Players::Player1, Specials::Used),
                       Man("F6", Players::Player1),
                       Man("G3", Players::Player1),
                       Man("H8", Players::Player1)};
        std::sort(s.TokenList.begin(), s.TokenList.end(), [](auto& a, auto& b) {
            return a.PosX != b.PosX ? a.PosX < b.PosX : a.PosY < b.PosY;
        });
        s.Selection = Man("E5", Players::Player2);
        return s;
    }
};

TEST_F(SavedGameTest, AMultipleCaptureResumesWithOnlyTheCapturingTokenAndTheTakenTokenKept) {
    rules::RulesSetConfig::SetRuleSet(RuleSet::English);
    const SaveStore saved = InTheMiddleOfACapture();
    WriteSave(saved);
    StartMatchSession();
    ReachMainMenu();
    Frames(1);
    ASSERT_TRUE(mode_->saved.LastGame);
    EXPECT_TRUE(Menu()->continueShown);
    EnterMatch(true);
    const rules::Checkers& match = *mode_->GameInstance;
    EXPECT_EQ(mode_->AIDifficulty, 3);
    EXPECT_EQ(settings::Storage::GetColorSelectionCurrent(), ColorSelectionTypes::White);
    EXPECT_EQ(Selected(), Sq("E5"));
    EXPECT_EQ(match.GetBoard().UsedMarks(), rules::Board::Mask(4, 4));
    EXPECT_EQ(match.GetBoard().SourceMarks(), rules::Board::Mask(5, 5));
    EXPECT_EQ(match.GetTokenList().size(), 6u);
    // Captures counted from what is missing; the taken token still stands.
    EXPECT_EQ(mode_->persistentTally.TokenCaptureCountPlayerBlack, 8);
    EXPECT_EQ(mode_->persistentTally.TokenCaptureCountPlayerWhite, 10);
    Frames(1);
    EXPECT_EQ(AllTokens().size(), 6u);
    EXPECT_GE(board_->Count("HighlightNextPossibleMovesTargetCapture") +
                  board_->Count("HighlightNextPossibleMovesTargetLast"),
              1);
    // The resumed copy is dropped until the next save.
    EXPECT_FALSE(mode_->saved.LastGame);
    EXPECT_FALSE(std::filesystem::exists(assets_ / SAVE_GAME_FILE));

    // Saving again gives the same record back.
    mode_->SaveGameState();
    const auto reread = ReadSaveGame(assets_ / SAVE_GAME_FILE);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->ActivePlayer, saved.ActivePlayer);
    EXPECT_EQ(reread->Color, saved.Color);
    EXPECT_EQ(reread->Difficulty, saved.Difficulty);
    ASSERT_TRUE(reread->Selection);
    EXPECT_EQ(reread->Selection->Position(), saved.Selection->Position());
    ASSERT_EQ(reread->TokenList.size(), saved.TokenList.size());
    for (std::size_t i = 0; i < saved.TokenList.size(); ++i) {
        EXPECT_EQ(reread->TokenList[i].Position(), saved.TokenList[i].Position());
        EXPECT_EQ(reread->TokenList[i].Owner, saved.TokenList[i].Owner);
    }
    EXPECT_EQ(reread->TokenList[0].State, Specials::Used);  // D4

    // Another token cannot start capturing in this turn; E5 goes on and the turn ends.
    Settle();
    TapToken("E5");  // a second tap drops the selection...
    TapToken("F2");
    EXPECT_FALSE(Selected());
    TapToken("E5");  // ...and only E5 may take it again
    EXPECT_EQ(Selected(), Sq("E5"));
    TapSquare("G7");
    EXPECT_EQ(match.GetActivePlayer(), Players::Player1);
    RunUntil([&] { return mode_->RunningAnimationTime <= 0.0f; });
    Frames(2);
    EXPECT_EQ(FindToken(4, 4), nullptr);
    EXPECT_EQ(FindToken(6, 6), nullptr);
    EXPECT_EQ(mode_->persistentTally.TokenCaptureCountPlayerBlack, 10);
}

TEST_F(SavedGameTest, LeavingALocalMatchSavesItAndFinishingItDeletesIt) {
    StartMatchSession();
    Choose(RuleSet::Brazilian, ColorSelectionTypes::White);
    EnterMatch();
    Settle();
    mode_->ActionGoHome(false);
    ASSERT_TRUE(RunUntil([&] { return InState(States::MainMenu); }));
    Frames(1);
    ASSERT_TRUE(mode_->saved.LastGame);
    EXPECT_TRUE(std::filesystem::exists(assets_ / SAVE_GAME_FILE));
    EXPECT_TRUE(Menu()->continueShown);

    EnterMatch(true);
    // Quitting right after the resume saves it again.
    engine::Lifecycle::RaiseQuit();
    EXPECT_TRUE(std::filesystem::exists(assets_ / SAVE_GAME_FILE));
    mode_->winner = rules::GameEnd::Player2Wins;
    ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
    Frames(1);
    EXPECT_FALSE(mode_->saved.LastGame);
    EXPECT_FALSE(std::filesystem::exists(assets_ / SAVE_GAME_FILE));
}

TEST_F(SavedGameTest, AnOnlineMatchLeavesThePausedLocalMatchInPlace) {
    WriteSave(InTheMiddleOfACapture());
    StartMatchSession(true);
    EnterMatch();
    ASSERT_TRUE(mode_->IsMultiplayer);
    mode_->winner = rules::GameEnd::Player2Wins;
    ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
    Frames(1);
    EXPECT_TRUE(mode_->saved.LastGame);
    EXPECT_TRUE(std::filesystem::exists(assets_ / SAVE_GAME_FILE));
}

TEST_F(SavedGameTest, ADamagedFileIsKeptAsideAndTheGameStartsWithoutIt) {
    { std::ofstream(assets_ / SAVE_GAME_FILE, std::ios::binary) << "\xff\x00garbage"; }
    StartMatchSession();
    ReachMainMenu();
    Frames(1);
    EXPECT_FALSE(mode_->saved.LastGame);
    EXPECT_FALSE(Menu()->continueShown);
    EXPECT_FALSE(std::filesystem::exists(assets_ / SAVE_GAME_FILE));
    bool keptAside = false;
    for (const auto& entry : std::filesystem::directory_iterator(assets_))
        keptAside |= entry.path().filename().string().rfind("gamesave.save.damaged", 0) == 0;
    EXPECT_TRUE(keptAside);
    // Continue without a saved game starts a new match.
    EnterMatch(true);
    EXPECT_EQ(mode_->GameInstance->GetTokenList().size(), 24u);
}

TEST_F(SavedGameTest, ASavedTwoPersonMatchResumesWithBothSidesPlayedByTaps) {
    rules::RulesSetConfig::SetRuleSet(RuleSet::English);
    SaveStore s;
    s.ActiveMode = GameModes::PvP;
    s.ActivePlayer = Players::Player1;
    s.Color = ColorSelectionTypes::Black;
    s.TokenList = {Man("C3", Players::Player2), Man("F6", Players::Player1)};
    WriteSave(s);
    StartMatchSession();
    EnterMatch(true);
    EXPECT_EQ(mode_->GameModeSetting, GameModes::PvP);
    Settle();
    Frames(5);
    // Nobody searches for Player1: the second person taps.
    EXPECT_EQ(CountLogged("AI Stats"), 0);
    EXPECT_GE(board_->Count("HighlightTokensValidForSelection"), 1);
    TapToken("F6");
    TapSquare("E5");
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player2);
    Settle();
    TapToken("C3");
    TapSquare("D4");
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player1);
    EXPECT_EQ(mode_->tally.RoundsCountPlayer, 2);
}

TEST_F(SavedGameTest, TakingTheComputersLastTokenByTapsWinsTheMatch) {
    rules::RulesSetConfig::SetRuleSet(RuleSet::English);
    SaveStore s;
    s.ActiveMode = GameModes::PvC;
    s.ActivePlayer = Players::Player2;
    s.Color = ColorSelectionTypes::Black;
    s.Difficulty = 1;
    s.TokenList = {Man("C3", Players::Player2), Man("D4", Players::Player1)};
    WriteSave(s);
    StartMatchSession();
    EnterMatch(true);
    Settle();
    TapToken("C3");
    TapSquare("E5");
    // The computer, left without a token, is never asked for a move: the match is won.
    ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }, 15.0));
    EXPECT_EQ(mode_->matchEnd.persistentWinner, rules::GameEnd::Player2Wins);
    EXPECT_EQ(CountLogged("Move not found"), 0);
    EXPECT_EQ(CountLogged("AI Stats"), 0);
}

}  // namespace
}  // namespace session::test
