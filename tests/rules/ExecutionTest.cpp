// Steps on the live match: events and their order, counters, draws, crowning, the clean list.
#include "RulesTestSupport.h"

namespace rules::testing {
namespace {

// Records every class-wide event with what the instance showed at that moment.
struct EventLog {
    // The log keeps a reference to the game, so the game must be created first and outlive it.
    explicit EventLog(const Checkers& game) : game_(game) {}
    // Declared before the subscriptions and thus destroyed after them, so a callback does not meet
    // a dead list. The callbacks capture this, so the log must stay where it was built.
    std::vector<std::string> events;
    engine::Subscription turnEnd =
        Checkers::TurnEnd.Subscribe([this] { events.push_back("TurnEnd"); });
    // The active player is read at the moment of the event, which shows whether the instance had
    // already changed sides.
    engine::Subscription winner = Checkers::GameWinner.Subscribe([this](Players p) {
        events.push_back(std::string("GameWinner ") + PlayerName(p) + " (instance " +
                         PlayerName(game_.GetActivePlayer()) + ")");
    });
    engine::Subscription switched = Checkers::OnPlayerSwitch.Subscribe([this](Players p) {
        events.push_back(std::string("OnPlayerSwitch ") + PlayerName(p) + " (instance " +
                         PlayerName(game_.GetActivePlayer()) + ")");
    });

  private:
    const Checkers& game_;
};

bool Step(Checkers& game, const char* from, const char* to) {
    // In a running capture the token is already selected on its new square, and selecting it again
    // is left out. Otherwise the token on the from square is selected first, and a refusal there
    // ends the helper before any action.
    if (!game.HasSelection() || game.GetSelection()->Position() != Sq(from)) {
        if (!game.DoSelect(Sq(from)))
            return false;
    }
    return game.DoAction(Sq(to).X, Sq(to).Y).has_value();
}

TEST_F(RulesTest, MultipleCaptureRaisesTurnEndPerStepAndSwitchesOnce) {
    // The man takes D4 and F6 in one turn. A7 is out of its way and keeps Player1 in the game, so
    // no winner event mixes in.
    Checkers game(Players::Player2, Pieces({{"C3", 'm'}, {"D4", 'M'}, {"F6", 'M'}, {"A7", 'M'}}),
                  false, std::nullopt);
    EventLog log(game);
    ASSERT_TRUE(Step(game, "C3", "E5"));
    EXPECT_EQ(log.events, std::vector<std::string>{"TurnEnd"});
    EXPECT_EQ(game.GetActivePlayer(), Players::Player2);
    EXPECT_EQ(game.GetSelection()->Position(), Sq("E5"));
    EXPECT_EQ(game.GetBoard().StateAt(4, 4), Specials::Used);  // still on the board
    // The marks have moved on with the capture: the man on E5 is the new source and F6 the next
    // target.
    EXPECT_EQ(game.GetBoard().StateAt(5, 5), Specials::Source);
    EXPECT_EQ(game.GetBoard().StateAt(6, 6), Specials::Target);
    // Taken tokens are reported when the turn is over, so after the first step the list is still
    // empty.
    EXPECT_TRUE(game.GetCleanList().empty());
    ASSERT_TRUE(Step(game, "E5", "G7"));
    // The switch event is raised before the last TurnEnd and names the new side while the instance
    // still reports the old one. A listener must use the argument, not ask the game.
    EXPECT_EQ(log.events, (std::vector<std::string>{
                              "TurnEnd", "OnPlayerSwitch Player1 (instance Player2)", "TurnEnd"}));
    // An entry packs both coordinates into one number, one of them times 100 plus the other: D4 at
    // 4/4 is 404 and F6 at 6/6 is 606.
    EXPECT_EQ(game.GetCleanList(), (std::vector<int32_t>{404, 606}));
    EXPECT_FALSE(game.GetBoard().At(Sq("D4")));
    EXPECT_FALSE(game.HasSelection());
    EXPECT_EQ(game.GetEmptyMoveCounter(), 0);
}

TEST_F(RulesTest, WinningStepRaisesWinnerBeforeSwitchAndTurnEnd) {
    // D4 is Player1's last token, so taking it decides the game. The winner is announced first,
    // and the switch and TurnEnd still follow.
    Checkers game(Players::Player2, Pieces({{"C3", 'm'}, {"D4", 'M'}}), false, std::nullopt);
    EventLog log(game);
    ASSERT_TRUE(Step(game, "C3", "E5"));
    EXPECT_EQ(log.events,
              (std::vector<std::string>{"GameWinner Player2 (instance Player2)",
                                        "OnPlayerSwitch Player1 (instance Player2)", "TurnEnd"}));
    EXPECT_EQ(game.GetWinner(), GameEnd::Player2Wins);
}

TEST_F(RulesTest, RefusedStepRaisesNothing) {
    Checkers game(Players::Player2, Pieces({{"C3", 'm'}, {"A7", 'M'}}), false, std::nullopt);
    EventLog log(game);
    LogCapture lines;
    // The three refusals are met in turn: nothing is selected, then row 9 lies off the board, then
    // A7 is occupied. None of them may raise an event or pass the turn.
    EXPECT_FALSE(game.DoAction(4, 4));
    EXPECT_TRUE(lines.Has("INVALID action - no selection"));
    ASSERT_TRUE(game.DoSelect(Sq("C3")));
    EXPECT_FALSE(game.DoAction(3, 9));
    EXPECT_TRUE(lines.Has("INVALID action - invalid target position"));
    EXPECT_FALSE(game.DoAction(1, 7));
    EXPECT_TRUE(lines.Has("INVALID action - target field is not empty"));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(game.GetActivePlayer(), Players::Player2);
}

TEST_F(RulesTest, SideWithoutALegalStepLoses) {
    // After C3-D4 Player1's only man on H2 is stuck behind G1.
    Checkers game(Players::Player2, Pieces({{"C3", 'm'}, {"G1", 'm'}, {"H2", 'M'}}), false,
                  std::nullopt);
    // Player1's man is stuck already, but Player2 is to move and has a step. The loss is found
    // when the turn passes to Player1.
    EXPECT_EQ(game.GetWinner(), GameEnd::Running);
    ASSERT_TRUE(Step(game, "C3", "D4"));
    EXPECT_EQ(game.GetWinner(), GameEnd::Player2Wins);
}

TEST_F(RulesTest, FifteenEmptyStepsDrawAndACaptureRestartsTheCount) {
    // Two kings shuffle on diagonals that never meet.
    Checkers game(Players::Player2, Pieces({{"A1", 'k'}, {"H2", 'K'}}), false, std::nullopt);
    std::vector<Players> winners;
    auto sub = Checkers::GameWinner.Subscribe([&](Players p) { winners.push_back(p); });
    const char* p2[] = {"A1", "B2"};
    const char* p1[] = {"H2", "G1"};
    for (int step = 1; step <= 15; ++step) {
        // Odd steps belong to Player2 and even ones to Player1, so two steps share one turn
        // number. Step 3 has turn 1 and goes from B2 back to A1.
        const int turn = (step - 1) / 2;
        const bool second = step % 2 == 1;
        const char* const* route = second ? p2 : p1;
        ASSERT_TRUE(Step(game, route[turn % 2], route[(turn + 1) % 2])) << step;
        EXPECT_EQ(game.GetEmptyMoveCounter(), step);
        EXPECT_EQ(game.GetWinner(), step < 15 ? GameEnd::Running : GameEnd::Draw) << step;
    }
    // A draw is announced through the same event with None in place of a player, and just once.
    EXPECT_EQ(winners, std::vector<Players>{Players::None});

    // G5 blocks the landing behind F4, so E3 has no capture and the king's quiet step to B2 is
    // allowed. It brings the count to 1. F4 then takes E3 and lands on D2, which puts the count
    // back to 0.
    Checkers capture(Players::Player2,
                     Pieces({{"A1", 'k'}, {"H2", 'K'}, {"E3", 'm'}, {"F4", 'M'}, {"G5", 'M'}}),
                     false, std::nullopt);
    ASSERT_TRUE(Step(capture, "A1", "B2"));
    ASSERT_TRUE(Step(capture, "F4", "D2"));  // Player1 must take E3
    EXPECT_EQ(capture.GetEmptyMoveCounter(), 0);
}

TEST_F(RulesTest, CrowningEndsTheTurnOnlyOnTheFarRow) {
    Checkers game(Players::Player2, Pieces({{"B6", 'm'}, {"C7", 'M'}, {"E7", 'M'}, {"A1", 'M'}}),
                  false, std::nullopt);
    ASSERT_TRUE(Step(game, "B6", "D8"));
    // D8 is on the far row, but E7 can still be taken from there. The man goes on to F6 and ends
    // the turn below that row, so it is not crowned.
    EXPECT_EQ(game.GetSelection()->Rank, Promotions::Normal);  // goes on as a man
    const auto last = game.DoAction(6, 6);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Rank, Promotions::Normal);

    // The rule set must change before the next game is built. The same position now ends the turn
    // on D8 with a crowning, and the capture of E7 is not continued.
    UseRules(RuleSet::English);
    Checkers english(Players::Player2, Pieces({{"B6", 'm'}, {"C7", 'M'}, {"E7", 'M'}, {"A1", 'M'}}),
                     false, std::nullopt);
    ASSERT_TRUE(Step(english, "B6", "D8"));
    EXPECT_FALSE(english.HasSelection());
    EXPECT_TRUE(english.GetBoard().IsKingAt(4, 8));

    // Crowning is not an empty step.
    Checkers plain(Players::Player2, Pieces({{"C7", 'm'}, {"H2", 'K'}, {"A1", 'k'}}), false,
                   std::nullopt);
    // Two quiet king steps bring the count to 2 first, so the reset by the crowning can be told
    // from a count that never rose.
    ASSERT_TRUE(Step(plain, "A1", "B2"));
    ASSERT_TRUE(Step(plain, "H2", "G1"));
    EXPECT_EQ(plain.GetEmptyMoveCounter(), 2);
    ASSERT_TRUE(Step(plain, "C7", "B8"));
    EXPECT_EQ(plain.GetEmptyMoveCounter(), 0);
    EXPECT_TRUE(plain.GetBoard().IsKingAt(2, 8));
}

TEST_F(RulesTest, RepetitionCounterFollowsTheComputersKing) {
    Checkers game(Players::Player1, Pieces({{"H2", 'K'}, {"A7", 'M'}, {"A1", 'k'}}), false,
                  std::nullopt);
    LogCapture log;
    // Player1's king goes back and forth, and its steps count 1, 2, 3. Player2's steps in between
    // leave this counter alone.
    ASSERT_TRUE(Step(game, "H2", "G1"));
    EXPECT_EQ(game.GetEmptyDrawMoveCounter(), 1);
    ASSERT_TRUE(Step(game, "A1", "B2"));
    ASSERT_TRUE(Step(game, "G1", "H2"));
    EXPECT_EQ(game.GetEmptyDrawMoveCounter(), 2);
    ASSERT_TRUE(Step(game, "B2", "A1"));
    // The line is logged from the third such step on, so it must be absent while the counter
    // stands at 2.
    EXPECT_FALSE(log.Has("DrawState check >= 3"));
    ASSERT_TRUE(Step(game, "H2", "G1"));
    EXPECT_EQ(game.GetEmptyDrawMoveCounter(), 3);
    EXPECT_TRUE(log.Has("DrawState check >= 3"));
    ASSERT_TRUE(Step(game, "A1", "B2"));
    // Moving a different Player1 token breaks the series: the counter returns to 0 and the
    // remembered selection is dropped.
    ASSERT_TRUE(Step(game, "A7", "B6"));  // another token
    EXPECT_EQ(game.GetEmptyDrawMoveCounter(), 0);
    EXPECT_FALSE(game.GetLastDrawSelection());
}

// Only a king's step without capture counts towards the draw; a man's step, a capture and a
// crowning start the count again.
TEST_F(RulesTest, OnlyQuietKingStepsCountTowardsTheDraw) {
    Board board = Pieces({{"A3", 'k'}, {"H2", 'm'}, {"H6", 'K'}, {"A7", 'M'}});
    Checkers game(Players::Player2, board, false, std::nullopt);
    ASSERT_TRUE(Step(game, "A3", "B4"));
    EXPECT_EQ(game.GetEmptyMoveCounter(), 1);
    ASSERT_TRUE(Step(game, "H6", "G7"));
    EXPECT_EQ(game.GetEmptyMoveCounter(), 2);
    // The count stands at 2 here. The man's step sets it to 0 instead of leaving it, so the next
    // king step counts as 1.
    ASSERT_TRUE(Step(game, "H2", "G3"));
    EXPECT_EQ(game.GetEmptyMoveCounter(), 0);
    ASSERT_TRUE(Step(game, "G7", "H6"));
    EXPECT_EQ(game.GetEmptyMoveCounter(), 1);
}

TEST_F(RulesTest, StepLogLinesAndProbingSilence) {
    Board board = Pieces({{"C3", 'm'}, {"A7", 'M'}});
    {
        // The game plays on its own copy, so C3 still stands on the outer board for the second
        // half. The braces end this log capture before the next one starts.
        Checkers game(Players::Player2, board, false, std::nullopt);
        LogCapture log;
        ASSERT_TRUE(Step(game, "C3", "D4"));
        EXPECT_TRUE(log.Has("(Player2) Action: C3 -> D4"));
        EXPECT_TRUE(log.Has("Player switch -> Player1"));
        EXPECT_TRUE(log.Has("EmptyMove?: 0"));  // a man's step is never a quiet one
    }
    LogCapture log;
    const probe::Limits limits = probe::Limits::Active();
    // The static step changes the board it is given and needs no match instance. With quiet set it
    // must not log a line, which matters to a caller that tries many steps.
    const auto step =
        Checkers::PlayStep(board, *board.At(Sq("C3")), Sq("D4"), {.limits = limits, .quiet = true});
    ASSERT_TRUE(step);
    EXPECT_TRUE(log.lines.empty());
    // The draw count stays the caller's: a man's step only reports that it is no quiet one.
    EXPECT_FALSE(step->quietKingStep);
    EXPECT_TRUE(step->TurnEnded());
}

TEST_F(RulesTest, DesyncedSelectionIsRefused) {
    Board board = Pieces({{"C3", 'm'}, {"A7", 'M'}});
    // The selection claims a man on E3 while the board has none there. E3 to F4 would be an
    // ordinary step, so the refusal comes from comparing the selection with the board.
    const TokenData stale(5, 3, Players::Player2, Promotions::Normal, Specials::None);
    const probe::Limits limits = probe::Limits::Active();
    LogCapture log;
    EXPECT_FALSE(Checkers::CheckStep(board, stale, Sq("F4"), {.limits = limits}));
    EXPECT_TRUE(log.Has("DESYNC detected!!"));
}

// The check decides without touching the grid; the apply step then plays exactly that step:
// the capture goes on with the taken token still on the board, and the last one ends the turn
// with both taken tokens reported and removed.
TEST_F(RulesTest, CheckedStepsLeaveTheGridAloneUntilApplied) {
    Board board = Pieces({{"C3", 'm'}, {"D4", 'M'}, {"F6", 'M'}, {"A7", 'M'}});
    bool mandatory = false;
    CoordsList between;
    const probe::Limits limits = probe::Limits::Active();
    // This sets the mandatory flag, fills the landings and puts the Source and Target marks on the
    // board. The options below carry those results, so the call must come before them.
    Checkers::CheckForWinner(0, board, Players::Player2, mandatory, &between, limits);
    ASSERT_TRUE(mandatory);
    const StepOptions options{.limits = limits, .mandatoryCapture = true, .landings = &between};
    // Taken after the winner check, because the marks set there are part of the comparison.
    const Board before = board;
    const auto checked = Checkers::CheckStep(board, *board.At(Sq("C3")), Sq("E5"), options);
    ASSERT_TRUE(checked);
    EXPECT_EQ(board, before);
    EXPECT_EQ(checked->captured, Sq("D4"));
    // Applies the step that was checked on this same board. Changing the board between the two
    // calls would make the checked result stale.
    const StepResult first = Checkers::ApplyStep(board, *checked, options);
    ASSERT_FALSE(first.TurnEnded());
    EXPECT_EQ(first.selection->Position(), Sq("E5"));
    // While the capture goes on nothing is reported as taken. D4 stays on the board and still
    // blocks its square.
    EXPECT_EQ(first.taken, 0u);
    EXPECT_TRUE(board.At(Sq("D4")));
    const auto last = Checkers::PlayStep(board, *first.selection, Sq("G7"), options);
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->TurnEnded());
    // The last step reports both tokens in one mask, including the one jumped in the step before.
    EXPECT_EQ(last->taken, Board::Mask(4, 4) | Board::Mask(6, 6));
    EXPECT_FALSE(last->quietKingStep);
    EXPECT_FALSE(board.At(Sq("D4")));
    EXPECT_FALSE(board.At(Sq("F6")));
}

// Stands in for the network side and keeps the messages as text in the order they were sent. The
// target comes before the source in an action.
struct FakeLink : MatchLink {
    bool active = true;
    std::vector<std::string> sent;
    bool IsMatchActive() const override { return active; }
    void SendAction(const std::string& target, const std::string& source, bool turnEnd) override {
        sent.push_back("action " + target + " " + source + (turnEnd ? " end" : ""));
    }
    void SendLeave(bool gameEnded) override { sent.push_back(gameEnded ? "leave ended" : "leave"); }
};

TEST_F(RulesTest, OnlyTheLocalWinningStepIsSentOnline) {
    FakeLink link;
    // The link is set for the class, not for one game, so both games below use it.
    Checkers::SetMatchLink(&link);
    Checkers local(Players::Player2, Pieces({{"C3", 'm'}, {"D4", 'M'}}), false, std::nullopt);
    ASSERT_TRUE(Step(local, "C3", "E5"));
    EXPECT_TRUE(local.IsOwnWinAction());
    // The winning step is sent with the turn end set, and the message about leaving the ended
    // match follows it.
    EXPECT_EQ(link.sent, (std::vector<std::string>{"action 5/5 3/3 end", "leave ended"}));

    link.sent.clear();
    // Here Player1 wins by taking C3. That side is not the local one, so the step must not be sent
    // back over the link.
    Checkers remote(Players::Player1, Pieces({{"D4", 'M'}, {"C3", 'm'}}), false, std::nullopt);
    ASSERT_TRUE(Step(remote, "D4", "B2"));
    EXPECT_EQ(remote.GetWinner(), GameEnd::Player1Wins);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(RulesTest, ResumedGameMarksObligationsNewGameDoesNot) {
    const Board board = Pieces({{"C3", 'm'}, {"D4", 'M'}, {"H2", 'm'}, {"A7", 'M'}});
    // The third argument tells a resumed game (false) from a new one (true). A resumed board may
    // hold a capture that is due, so its marks are worked out at once: C3 can take D4.
    Checkers resumed(Players::Player2, board, false, std::nullopt);
    EXPECT_TRUE(resumed.HasMandatoryCapture());
    EXPECT_EQ(resumed.GetBoard().StateAt(3, 3), Specials::Source);
    EXPECT_EQ(resumed.GetBoard().StateAt(4, 4), Specials::Target);
    EXPECT_EQ(resumed.GetWinner(), GameEnd::Running);
    Checkers fresh(Players::Player2, board, true, std::nullopt);
    EXPECT_FALSE(fresh.HasMandatoryCapture());
    // The board is the same, but a new game leaves out the marking. Its starting position is
    // expected to have no captures.
    EXPECT_EQ(fresh.GetBoard().SourceMarks() | fresh.GetBoard().TargetMarks(), 0u);
}

TEST_F(RulesTest, ConstructionFromBoardSlots) {
    std::vector<BoardSlot> slots;
    for (int32_t x = 1; x <= 8; ++x) {
        for (int32_t y = 1; y <= 8; ++y) {
            BoardSlot slot{x, y, std::nullopt};
            // A token goes on the dark squares, whose coordinate sum is even, in the three rows
            // nearest either side. That makes 12 men each and 24 in all; the other squares are
            // passed as slots without a token.
            if ((x + y) % 2 == 0 && (y <= 3 || y >= 6)) {
                slot.TokenRef = BoardToken{y <= 3 ? Players::Player2 : Players::Player1, x, y,
                                           Promotions::Normal};
            }
            slots.push_back(slot);
        }
    }
    Checkers game(Players::Player2, slots, true, std::nullopt);
    EXPECT_EQ(game.GetBoard(), Board::Initial());
    EXPECT_EQ(game.GetTokenList().size(), 24u);
    EXPECT_EQ(game.GetTokenList().front(),
              TokenData(1, 1, Players::Player2, Promotions::Normal, Specials::None));
    // At the start only the front row can step: the men on A3, C3, E3 and G3. The rows behind are
    // blocked by their own side.
    EXPECT_EQ(game.GetTokensValidForSelection().size(), 4u);
}

}  // namespace
}  // namespace rules::testing
