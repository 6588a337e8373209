// The match session on the real board: who starts, the start wait, taps, captures, leaving.
#include <fstream>
#include <sstream>
#include <utility>

#include "engine/platform/Lifecycle.h"

#include "MatchFixture.h"

namespace session::test {
namespace {

using rules::Players;
using rules::RuleSet;
using settings::ColorSelectionTypes;

class MatchSessionTest : public MatchFixture {};

TEST_F(MatchSessionTest, StartSideFollowsRuleSetAndColourAndTheFirstTurnWaits) {
    struct Case {
        RuleSet rules;
        ColorSelectionTypes colour;
        Players starts;
        float wait;
    };
    // Black moves first under English rules, white under Brazilian rules.
    const Case cases[] = {
        {RuleSet::English, ColorSelectionTypes::Black, Players::Player2, 2.5f},
        {RuleSet::English, ColorSelectionTypes::White, Players::Player1, 2.0f},
        {RuleSet::Brazilian, ColorSelectionTypes::White, Players::Player2, 2.0f},
        {RuleSet::Brazilian, ColorSelectionTypes::Black, Players::Player1, 2.5f},
    };
    StartMatchSession();
    for (const Case& c : cases) {
        SCOPED_TRACE(rules::RuleSetName(c.rules) +
                     (c.colour == ColorSelectionTypes::White ? " white" : " black"));
        Choose(c.rules, c.colour);
        EnterMatch();
        EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), c.starts);
        EXPECT_FLOAT_EQ(mode_->RunningAnimationTime, c.wait);
        const double created = runtime_.Time();
        const int searchesBefore = CountLogged("AI Stats");
        // Nothing may start before the wait is over: no search, no tap.
        Frames(static_cast<int>(c.wait * 60.0f) - 3);
        EXPECT_EQ(CountLogged("AI Stats"), searchesBefore);
        TapToken("C3");
        EXPECT_FALSE(Selected());
        Settle();
        if (c.starts == Players::Player1) {
            ASSERT_TRUE(RunUntil([&] { return CountLogged("AI Stats") > searchesBefore; }));
            EXPECT_GE(runtime_.Time() - created, c.wait - 0.02);
        }
        mode_->ActionGoHome(false);
        ASSERT_TRUE(RunUntil([&] { return InState(States::MainMenu); }));
    }
}

TEST_F(MatchSessionTest, TapsSelectDeselectMoveTheSelectionAndWaitForTheAnimation) {
    StartMatchSession();
    Choose(RuleSet::English, ColorSelectionTypes::Black);
    EnterMatch();
    Settle();
    TapToken("C3");
    ASSERT_EQ(Selected(), Sq("C3"));
    EXPECT_EQ(board_->Count("HighlightSelectedToken"), 1);
    // A second tap on the selected token drops the selection.
    TapToken("C3");
    EXPECT_FALSE(Selected());
    // Another own token takes the selection over.
    TapToken("C3");
    TapToken("E3");
    EXPECT_EQ(Selected(), Sq("E3"));
    // The computer's tokens cannot be selected.
    TapToken("D6");
    EXPECT_FALSE(Selected());
    EXPECT_GE(board_->Count("ShowEmptySelection"), 1);

    TapToken("C3");
    TapSquare("D4");
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player1);
    EXPECT_FLOAT_EQ(mode_->RunningAnimationTime, 0.6f);
    EXPECT_EQ(mode_->tally.RoundsCountPlayer, 1);
    EXPECT_EQ(CountLogged("[GameMode] Game saved."), 1);
    // The token object stands on its new square and is moving there.
    Token* moved = FindToken(4, 4);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Slot.Get(), FindTokenSlot(4, 4));
    EXPECT_EQ(FindTokenSlot(3, 3)->TokenRef.Get(), nullptr);
}

TEST_F(MatchSessionTest, TapDuringAnimationIsIgnored) {
    StartMatchSession();
    Choose(RuleSet::English, ColorSelectionTypes::Black);
    EnterMatch();
    Settle();
    mode_->RunningAnimationTime = 0.3f;
    TapToken("C3");
    EXPECT_FALSE(Selected());
    Frames(20);
    TapToken("C3");
    EXPECT_EQ(Selected(), Sq("C3"));
}

// A game against the computer saved with the local player (Player2) to move.
SaveStore LocalToMove(std::vector<rules::TokenData> tokens, ColorSelectionTypes colour) {
    SaveStore s;
    s.ActiveMode = GameModes::PvC;
    s.ActivePlayer = Players::Player2;
    s.Color = colour;
    s.Difficulty = 1;
    s.TokenList = std::move(tokens);
    std::sort(s.TokenList.begin(), s.TokenList.end(), [](auto& a, auto& b) {
        return a.PosX != b.PosX ? a.PosX < b.PosX : a.PosY < b.PosY;
    });
    return s;
}

// Player2 (local, black, English) can take twice: C3 over D4 to E5, then over F6 to G7.
SaveStore DoubleCapture() {
    return LocalToMove(
        {Man("A1", Players::Player2), Man("C3", Players::Player2), Man("D4", Players::Player1),
         Man("F6", Players::Player1), Man("H8", Players::Player1)},
        ColorSelectionTypes::Black);
}

TEST_F(MatchSessionTest, MultipleCaptureKeepsTheSelectionAndChangesTheTurnOnlyAfterTheLastStep) {
    rules::RulesSetConfig::SetRuleSet(RuleSet::English);
    WriteSave(DoubleCapture());
    StartMatchSession();
    EnterMatch(true);
    Settle();
    // Plain moves jump without animations; captures never do.
    mode_->ActionAnimationToggle(false);
    const int order = FindToken(3, 3)->Object().SortingOrder();
    TapToken("C3");
    TapSquare("E5");
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player2);
    EXPECT_EQ(Selected(), Sq("E5"));
    EXPECT_FLOAT_EQ(mode_->RunningAnimationTime, 0.6f);
    EXPECT_EQ(mode_->tally.RoundsCountPlayer, 0);
    EXPECT_EQ(CountLogged("[GameMode] Game saved."), 0);
    EXPECT_GE(board_->Count("ShowTokenCracking"), 1);
    // The captured token stays until the turn is over.
    EXPECT_NE(FindToken(4, 4), nullptr);
    Settle();
    EXPECT_EQ(FindToken(5, 5)->Object().SortingOrder(), order);
    TapSquare("G7");
    EXPECT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player1);
    EXPECT_EQ(mode_->tally.RoundsCountPlayer, 1);
    // Each step of the local player's multiple capture shows its trail.
    EXPECT_EQ(board_->Count("Trail"), 2);
    EXPECT_FLOAT_EQ(mode_->RunningAnimationTime, 0.6f);
    // Both taken tokens go when the animation is over, and are counted.
    EXPECT_NE(FindToken(6, 6), nullptr);
    RunUntil([&] { return mode_->RunningAnimationTime <= 0.0f; });
    Frames(2);
    EXPECT_EQ(FindToken(4, 4), nullptr);
    EXPECT_EQ(FindToken(6, 6), nullptr);
    // Nine were missing from the saved board, two are taken now.
    EXPECT_EQ(mode_->persistentTally.TokenCaptureCountPlayerBlack, 11);
    EXPECT_EQ(board_->Count("ShowTokenDestruction"), 2);
    EXPECT_EQ(FindToken(7, 7)->Object().SortingOrder(), 0);
}

// Player2 (local, Brazilian) takes B6 over C7 to D8 on the far row, then back over E7 to F6.
// G3 is C7 with its coordinates swapped: that man is not taken.
TEST_F(MatchSessionTest, ManCrossingTheFarRowMidCaptureStaysAManAndTheTakenTokensLeaveTheBoard) {
    rules::RulesSetConfig::SetRuleSet(RuleSet::Brazilian);
    WriteSave(LocalToMove({Man("B6", Players::Player2), Man("C7", Players::Player1),
                           Man("E7", Players::Player1), Man("G3", Players::Player1)},
                          ColorSelectionTypes::White));
    StartMatchSession();
    EnterMatch(true);
    Settle();
    const engine::Ref<Token> mover = FindToken(2, 6)->Handle<Token>();
    const engine::Ref<Token> first = FindToken(3, 7)->Handle<Token>();
    const engine::Ref<Token> second = FindToken(5, 7)->Handle<Token>();
    const engine::Ref<Token> bystander = FindToken(7, 3)->Handle<Token>();
    ASSERT_EQ(AllTokens().size(), 4u);

    TapToken("B6");
    TapSquare("D8");
    ASSERT_EQ(Selected(), Sq("D8"));
    ASSERT_EQ(FindToken(4, 8), mover.Get());
    EXPECT_FALSE(mover->IsKing()) << "crowned between the steps";
    EXPECT_EQ(board_->Count("HighlightTokenAsKing"), 0);
    Settle();
    EXPECT_FALSE(mover->IsKing());
    TapSquare("F6");
    ASSERT_EQ(mode_->GameInstance->GetActivePlayer(), Players::Player1);
    EXPECT_EQ(FindToken(6, 6), mover.Get());
    EXPECT_FALSE(mover->IsKing()) << "the capture ended off the far row";
    EXPECT_EQ(board_->Count("HighlightTokenAsKing"), 0);

    // When the turn's animation is over the two taken men are gone as scene objects, and no
    // other token with them.
    ASSERT_TRUE(RunUntil([&] { return !first && !second; }, 5.0));
    EXPECT_TRUE(mover);
    EXPECT_TRUE(bystander);
    EXPECT_EQ(AllTokens().size(), 2u);
    // Nine were missing from the saved board, two are taken now.
    EXPECT_EQ(mode_->persistentTally.TokenCaptureCountPlayerBlack, 11);
}

TEST_F(MatchSessionTest, LeavingAnOnlineMatchThroughTheWarningIsALossAndTellsTheMatchService) {
    StartMatchSession(true);
    Choose(RuleSet::Brazilian, ColorSelectionTypes::White);
    EnterMatch();
    ASSERT_TRUE(mode_->IsMultiplayer);
    Settle();
    mode_->ActionGoHome(false);
    ASSERT_TRUE(mode_->LeavingMatch);
    EXPECT_TRUE(InState(States::Game));
    engine::SceneObject* confirm =
        mode_->LeavingMatch->FindChild("Container_PopUpPanel/Container_Buttons/Button_Confirm");
    ASSERT_NE(confirm, nullptr);
    confirm->GetComponent<engine::Button>()->onClick.Raise();
    EXPECT_EQ(match_->leaves, 1);
    EXPECT_EQ(mode_->winner, rules::GameEnd::Player1Wins);
    EXPECT_EQ(mode_->matchEnd.LastLeaver, Players::Player2);
    EXPECT_FALSE(mode_->Timer->Active);
    ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
    EXPECT_EQ(mode_->matchEnd.persistentWinner, rules::GameEnd::Player1Wins);
    EXPECT_EQ(board_->Count("ShowDefeatTransition"), 1);
    // Online matches are never saved.
    EXPECT_FALSE(std::filesystem::exists(assets_ / SAVE_GAME_FILE));
}

// An ended online match keeps the server's record of it; its own only when the server has none.
TEST_F(MatchSessionTest, AnOnlineMatchKeepsTheServersRecordOrElseItsOwn) {
    const struct {
        bool serverAnswers;
        const char* moves;
    } cases[] = {{true, "1. c3-d4 f6-e5 1-0"}, {false, "1. c3-d4 1-0"}};
    // The server accepted the opponent's reply as well.
    const ServerRecord server{.ruleSet = RuleSet::Brazilian,
                              .localStarted = true,
                              .turns = {{{Sq("C3"), Sq("D4")}}, {{Sq("F6"), Sq("E5")}}},
                              .end = rules::GameEnd::Player2Wins,
                              .endedMs = 1'766'620'800'000};
    StartMatchSession(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        std::filesystem::remove_all(assets_ / "records");
        Choose(RuleSet::Brazilian, ColorSelectionTypes::White);
        EnterMatch();
        Settle();
        TapToken("C3");
        TapSquare("D4");
        Settle();
        mode_->winner = rules::GameEnd::Player2Wins;
        ASSERT_TRUE(RunUntil([&] { return static_cast<bool>(match_->recordAsked); }));
        EXPECT_FALSE(std::filesystem::exists(assets_ / "records"));  // not before the answer
        std::exchange(match_->recordAsked,
                      nullptr)(c.serverAnswers ? std::optional(server) : std::nullopt);
        const auto record = FindRecord(assets_ / "records", "00ff00ff");
        ASSERT_TRUE(record);
        std::stringstream text;
        text << std::ifstream(*record).rdbuf();
        EXPECT_NE(text.str().find(c.moves), std::string::npos) << text.str();
        ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
        mode_->ActionGoHome(true);
        ASSERT_TRUE(RunUntil([&] { return InState(States::MainMenu); }));
    }
}

TEST_F(MatchSessionTest, LeavingAfterTheMatchServiceClosedSendsNothingAndStillEndsTheMatch) {
    StartMatchSession(true);
    Choose(RuleSet::Brazilian, ColorSelectionTypes::White);
    EnterMatch();
    Settle();
    match_->active = false;
    mode_->ActionGoHome(false);
    ASSERT_TRUE(mode_->LeavingMatch);
    mode_->LeavingMatch->FindChild("Container_PopUpPanel/Container_Buttons/Button_Confirm")
        ->GetComponent<engine::Button>()
        ->onClick.Raise();
    EXPECT_EQ(match_->leaves, 0);
    EXPECT_EQ(mode_->winner, rules::GameEnd::Player1Wins);
    ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
}

// Player1 has a king and no men and moves it to and fro: the draw counter of the rules engine
// comes up, and the local player is to move. The offer only reads that counter, so the match is
// made from a board of its own.
void MakeDrawCounterCome(GameMode& mode) {
    rules::Board board;
    board.Set({1, 1, Players::Player2, rules::Promotions::King, rules::Specials::None});
    board.Set({8, 8, Players::Player1, rules::Promotions::King, rules::Specials::None});
    mode.GameInstance =
        std::make_unique<rules::Checkers>(Players::Player1, board, false, std::nullopt);
    rules::Checkers& match = *mode.GameInstance;
    for (auto [from, to] :
         {std::pair{"H8", "G7"}, {"A1", "B2"}, {"G7", "H8"}, {"B2", "A1"}, {"H8", "G7"}}) {
        ASSERT_TRUE(match.DoSelect(Sq(from))) << from;
        ASSERT_TRUE(match.DoAction(Sq(to).X, Sq(to).Y)) << to;
    }
    ASSERT_GE(match.GetEmptyDrawMoveCounter(), 3);
    ASSERT_EQ(match.GetActivePlayer(), Players::Player2);
}

TEST_F(MatchSessionTest, DrawOfferIsShownOnceAndTakingItEndsTheMatchAsADraw) {
    StartMatchSession();
    Choose(RuleSet::English, ColorSelectionTypes::Black);
    EnterMatch();
    Settle();
    MakeDrawCounterCome(*mode_);
    Frames(3);
    EXPECT_EQ(popups_->drawOffers, 1);
    Frames(30);
    EXPECT_EQ(popups_->drawOffers, 1);
    ASSERT_TRUE(popups_->acceptDraw);
    popups_->acceptDraw();
    EXPECT_EQ(mode_->winner, rules::GameEnd::Draw);
    // Taps are ignored until the result screen opens, five seconds later.
    EXPECT_GT(mode_->RunningAnimationTime, 5.0f);
    const double decided = runtime_.Time();
    ASSERT_TRUE(RunUntil([&] { return controller_->PendingState() == States::Result; }));
    EXPECT_NEAR(runtime_.Time() - decided, 5.0, 0.05);
    ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
    EXPECT_EQ(mode_->matchEnd.persistentWinner, rules::GameEnd::Draw);
    EXPECT_EQ(board_->Count("ShowDrawTransition"), 1);
    // A second acceptance of a stale offer changes nothing.
    popups_->acceptDraw();
    EXPECT_EQ(board_->Count("ShowDrawTransition"), 1);
}

TEST_F(MatchSessionTest, DrawOfferIsNeverShownOnline) {
    StartMatchSession(true);
    Choose(RuleSet::English, ColorSelectionTypes::Black);
    EnterMatch();
    Settle();
    MakeDrawCounterCome(*mode_);
    Frames(10);
    EXPECT_EQ(popups_->drawOffers, 0);
}

TEST_F(MatchSessionTest, OnlineTheLocalPlayerLosesAtTheLastWarningAndTheTimeoutIsReported) {
    StartMatchSession(true);
    Choose(RuleSet::English, ColorSelectionTypes::Black);  // the local player starts
    EnterMatch();
    const double created = runtime_.Time();
    ASSERT_TRUE(RunUntil([&] { return mode_->winner != rules::GameEnd::Running; }, 60.0));
    EXPECT_EQ(mode_->winner, rules::GameEnd::Player1Wins);
    EXPECT_EQ(CountLogged("Timeout -> game end"), 1);
    EXPECT_TRUE(mode_->MultiplayerInputBlock);
    // 2.5 s before the first turn, then 24 s and 8 s to the last warning.
    EXPECT_NEAR(runtime_.Time() - created, 2.5 + 32.0, 1.1);
    EXPECT_EQ(match_->timeouts, 1);
    TapToken("C3");
    EXPECT_FALSE(Selected());
    ASSERT_TRUE(RunUntil([&] { return InState(States::Result); }));
    EXPECT_EQ(mode_->matchEnd.persistentWinner, rules::GameEnd::Player1Wins);
}

// Against an online bot there is no match service to tell: the time-out is the local loss alone.
TEST_F(MatchSessionTest, AgainstAnOnlineBotARunOutTurnIsNotReported) {
    StartMatchSession();
    Choose(RuleSet::English, ColorSelectionTypes::Black);  // the local player starts
    mode_->IsTimeoutBot = true;
    EnterMatch();
    ASSERT_TRUE(RunUntil([&] { return mode_->winner != rules::GameEnd::Running; }, 60.0));
    EXPECT_EQ(mode_->winner, rules::GameEnd::Player1Wins);
    Frames(2);
    EXPECT_EQ(match_->timeouts, 0);
}

TEST_F(MatchSessionTest, TheRestartStopsTheTurnTimerSoAnOldDeadlineDecidesNothing) {
    StartMatchSession(true);
    Choose(RuleSet::English, ColorSelectionTypes::Black);
    EnterMatch();
    ASSERT_TRUE(RunUntil([&] { return runtime_.Time() > 20.0; }, 30.0));
    ASSERT_TRUE(mode_->Timer->Active);
    mode_->ActionStartNewGame();
    EXPECT_FALSE(mode_->Timer->Active);
    ASSERT_TRUE(RunUntil([&] { return CountLogged("[GameMode] Match started") == 2; }));
    const double restarted = runtime_.Time();
    // The old turn would have run out some 15 s later; the new one has its full time.
    RunUntil([&] { return mode_->winner != rules::GameEnd::Running; }, 25.0);
    EXPECT_EQ(mode_->winner, rules::GameEnd::Running);
    EXPECT_GE(runtime_.Time() - restarted, 25.0);
}

TEST_F(MatchSessionTest, TheTurnTimerHoldsWhileTheGameIsInTheBackgroundAndCatchesUpAfter) {
    StartMatchSession(true);
    Choose(RuleSet::English, ColorSelectionTypes::Black);  // the local player starts
    EnterMatch();
    const double created = runtime_.Time();
    ASSERT_TRUE(RunUntil([&] { return runtime_.Time() > created + 2.5 + 5.0; }));
    ASSERT_TRUE(mode_->Timer->Active);
    engine::Lifecycle::RaiseFocus(false);
    EXPECT_TRUE(mode_->Timer->Paused.has_value());
    // Far past the turn's deadline, nothing is decided while the game is away.
    RunUntil([&] { return mode_->winner != rules::GameEnd::Running; }, 40.0);
    EXPECT_EQ(mode_->winner, rules::GameEnd::Running);
    EXPECT_EQ(CountLogged("-> WarningFirst"), 0);
    engine::Lifecycle::RaiseFocus(true);
    EXPECT_FALSE(mode_->Timer->Paused.has_value());
    EXPECT_EQ(CountLogged("Pause end: time cost 40"), 1);
    // The time away counts: the first warning comes at once, the loss its 8 s later.
    const double back = runtime_.Time();
    ASSERT_TRUE(RunUntil([&] { return mode_->winner != rules::GameEnd::Running; }, 15.0));
    EXPECT_EQ(mode_->winner, rules::GameEnd::Player1Wins);
    EXPECT_EQ(CountLogged("-> WarningFirst"), 1);
    EXPECT_NEAR(runtime_.Time() - back, 8.0, 1.1);
    EXPECT_EQ(match_->timeouts, 1);
}

}  // namespace
}  // namespace session::test
