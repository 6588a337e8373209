// The referee of online matches: whole turns checked with the rules, in both rule sets.
#include <gtest/gtest.h>

#include <initializer_list>

#include "match/Referee.h"

namespace servertest {
namespace {

using rules::Board;
using rules::Coords;
using rules::GameEnd;
using rules::Players;
using rules::RuleSet;
using server::match::ApplyTurn;
using server::match::Position;
using server::match::Step;

constexpr int kLimit = 15;

struct Man {
    int x, y;
    Players owner;
    rules::Promotions rank = rules::Promotions::Normal;
};

Position PositionOf(std::initializer_list<Man> men, Players toMove = Players::Player2) {
    Position p;
    for (auto& m : men)
        p.board.Set({m.x, m.y, m.owner, m.rank, rules::Specials::None});
    p.toMove = toMove;
    return p;
}

std::optional<server::match::TurnResult> Play(const Position& p, std::vector<Step> steps,
                                              RuleSet ruleSet = RuleSet::Brazilian) {
    return ApplyTurn(p, ruleSet, steps, kLimit);
}

Position Opening() {
    Position p;
    p.board = Board::Initial();
    return p;
}

TEST(Referee, ALegalOpeningTurnPassesTheMove) {
    auto r = Play(Opening(), {{{3, 3}, {4, 4}}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->end, GameEnd::Running);
    EXPECT_EQ(r->next.toMove, Players::Player1);
    EXPECT_EQ(r->next.emptyTurns, 0);  // a man's step never counts towards the draw
    EXPECT_EQ(r->next.board.OwnerAt(4, 4), Players::Player2);
    EXPECT_FALSE(r->next.board.Occupied(3, 3));
    // Stored between turns: no marks left on the board.
    EXPECT_EQ(r->next.board.SourceMarks() | r->next.board.TargetMarks() | r->next.board.UsedMarks(),
              0u);
}

TEST(Referee, TheSecondMembersOpeningIsMirrored) {
    EXPECT_EQ(server::match::Mirror({3, 3}), (Coords{6, 6}));
    EXPECT_EQ(server::match::Mirror({4, 4}), (Coords{5, 5}));
    auto p = Opening();
    p.toMove = Players::Player1;
    auto mirrored = Play(p, {{server::match::Mirror({3, 3}), server::match::Mirror({4, 4})}});
    ASSERT_TRUE(mirrored);
    EXPECT_EQ(mirrored->next.board.OwnerAt(5, 5), Players::Player1);
    // Unmirrored, the same text names the other side's man.
    EXPECT_FALSE(Play(p, {{{3, 3}, {4, 4}}}));
}

TEST(Referee, RefusedStepsChangeNothing) {
    const std::vector<std::vector<Step>> refused = {
        {{{3, 3}, {3, 4}}},                    // not diagonal
        {{{3, 3}, {2, 2}}},                    // occupied, backwards
        {{{6, 6}, {5, 5}}},                    // the opponent's man
        {{{4, 4}, {5, 5}}},                    // an empty square
        {{{1, 3}, {2, 4}}, {{2, 4}, {3, 5}}},  // a second step after the turn ended
        {{{3, 3}, {5, 5}}},                    // a jump over nothing
    };
    for (auto& steps : refused)
        EXPECT_FALSE(Play(Opening(), steps)) << steps.front().from.ToString();
}

TEST(Referee, AMultipleCaptureGoesOnFromItsLandingAndMustBeFinished) {
    auto p = PositionOf({{1, 1, Players::Player2},
                         {2, 2, Players::Player1},
                         {4, 4, Players::Player1},
                         {8, 8, Players::Player1}});
    p.emptyTurns = 5;
    auto r = Play(p, {{{1, 1}, {3, 3}}, {{3, 3}, {5, 5}}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->end, GameEnd::Running);
    EXPECT_EQ(r->next.board.OwnerAt(5, 5), Players::Player2);
    EXPECT_FALSE(r->next.board.Occupied(2, 2));
    EXPECT_FALSE(r->next.board.Occupied(4, 4));
    EXPECT_EQ(r->next.emptyTurns, 0);

    EXPECT_FALSE(Play(p, {{{1, 1}, {3, 3}}}));  // stops in the middle of the capture
    EXPECT_FALSE(Play(p, {{{1, 1}, {3, 3}}, {{3, 3}, {5, 5}}, {{5, 5}, {6, 6}}}));
    EXPECT_FALSE(Play(p, {{{1, 1}, {3, 3}}, {{1, 1}, {5, 5}}}));  // not from the landing
    EXPECT_FALSE(Play(p, {{{1, 1}, {2, 2}}}));                    // a capture is compulsory
}

TEST(Referee, ABrazilianManCapturesBackwardsAnEnglishOneMayNot) {
    auto p =
        PositionOf({{4, 4, Players::Player2}, {3, 3, Players::Player1}, {8, 8, Players::Player1}});
    const std::vector<Step> backwards = {{{4, 4}, {2, 2}}};
    const std::vector<Step> forwards = {{{4, 4}, {5, 5}}};
    EXPECT_TRUE(Play(p, backwards, RuleSet::Brazilian));
    EXPECT_FALSE(Play(p, forwards, RuleSet::Brazilian));  // the capture is compulsory
    EXPECT_FALSE(Play(p, backwards, RuleSet::English));
    EXPECT_TRUE(Play(p, forwards, RuleSet::English));
}

TEST(Referee, TheBoardDecidesWinsAndDraws) {
    auto last = PositionOf({{1, 1, Players::Player2}, {2, 2, Players::Player1}});
    auto win = Play(last, {{{1, 1}, {3, 3}}});
    ASSERT_TRUE(win);
    EXPECT_EQ(win->end, GameEnd::Player2Wins);

    // Quiet king turns draw at the limit; a man's quiet step starts the count again.
    auto quiet = PositionOf({{1, 1, Players::Player2, rules::Promotions::King},
                             {8, 8, Players::Player1},
                             {3, 1, Players::Player2}});
    quiet.emptyTurns = kLimit - 1;
    auto draw = Play(quiet, {{{1, 1}, {2, 2}}});
    ASSERT_TRUE(draw);
    EXPECT_EQ(draw->end, GameEnd::Draw);
    auto man = Play(quiet, {{{3, 1}, {4, 2}}});
    ASSERT_TRUE(man);
    EXPECT_EQ(man->end, GameEnd::Running);
    EXPECT_EQ(man->next.emptyTurns, 0);

    // Crowning is no empty turn.
    auto crown = PositionOf({{1, 7, Players::Player2}, {8, 2, Players::Player1}});
    crown.emptyTurns = kLimit - 1;
    auto crowned = Play(crown, {{{1, 7}, {2, 8}}});
    ASSERT_TRUE(crowned);
    EXPECT_EQ(crowned->end, GameEnd::Running);
    EXPECT_TRUE(crowned->next.board.IsKingAt(2, 8));
    EXPECT_EQ(crowned->next.emptyTurns, 0);
}

}  // namespace
}  // namespace servertest
