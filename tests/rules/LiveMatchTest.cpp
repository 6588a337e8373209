// Random matches played through the live match's own operations (selection, step, turn end,
// winner), every step's options compared with the static operations on the same position.
#include <algorithm>
#include <random>
#include <set>

#include "RulesTestSupport.h"
#include "rules/Bitboard.h"
#include "rules/MoveGenerator.h"

namespace rules::testing {
namespace {

using SquareSet = std::set<std::pair<int32_t, int32_t>>;

SquareSet SquaresOf(const std::vector<TokenInfo>& tokens) {
    SquareSet squares;
    for (const TokenInfo& t : tokens)
        squares.insert({t.X, t.Y});
    return squares;
}

// The live match's log would hold every refused step of the probing; only trouble matters here.
struct QuietLog {
    engine::LogLevel before = engine::Log::Level();
    QuietLog() { engine::Log::SetLevel(engine::LogLevel::Warning); }
    ~QuietLog() { engine::Log::SetLevel(before); }
};

class LiveMatch {
  public:
    LiveMatch(const probe::Limits& limits, uint32_t seed)
        : limits_(limits),
          random_(seed),
          match_(Players::Player2, Board::Initial(), true, std::nullopt, limits) {}

    // Plays until the match is decided or after maxTurns turns; returns the steps played.
    int Play(int maxTurns) {
        int steps = 0;
        for (int turn = 0; turn < maxTurns && match_.GetWinner() == GameEnd::Running; ++turn) {
            const std::optional<TokenData> selection = SelectRandomToken();
            if (!selection)
                return steps;
            while (match_.HasSelection()) {
                if (!StepToRandomTarget())
                    return steps;
                ++steps;
            }
            ExpectTurnEndAsStatic();
        }
        return steps;
    }

  private:
    // The static steps the side to move may start with, or those the selection goes on with.
    SquareSet StaticTargets(const TokenData& selection, bool continuing) const {
        const MoveGenerator generator(static_, match_.GetActivePlayer(), limits_);
        SquareSet targets;
        const uint64_t from = Board::Mask(selection.PosX, selection.PosY);
        if (!continuing) {
            SideMoves moves;
            generator.SideSteps(moves);
            for (const Move& m : moves) {
                if ((uint64_t{1} << m.from) == from)
                    targets.insert({m.To().X, m.To().Y});
            }
            return targets;
        }
        TokenMoves moves;
        generator.TokenSteps(from, selection.Rank == Promotions::King, true, moves);
        int32_t longest = 0;
        for (const Move& m : moves)
            longest = std::max<int32_t>(longest, m.captures);
        for (const Move& m : moves) {
            if (longest > 0 && m.captures == longest)
                targets.insert({m.To().X, m.To().Y});
        }
        return targets;
    }

    std::optional<TokenData> SelectRandomToken() {
        const Players side = match_.GetActivePlayer();
        SideMoves moves;
        MoveGenerator(static_, side, limits_).SideSteps(moves);
        SquareSet movable;
        for (const Move& m : moves)
            movable.insert({m.From().X, m.From().Y});
        const SquareSet selectable = SquaresOf(match_.GetTokensValidForSelection());
        EXPECT_EQ(selectable, movable) << "selectable tokens";
        if (movable.empty()) {
            ADD_FAILURE() << "no token to move though the match runs";
            return std::nullopt;
        }
        // Every own token the static steps leave out is refused.
        bits::ForEachSquare(static_.Of(side), [&](uint64_t square) {
            const Coords c = bits::CoordsOf(square);
            if (!movable.count({c.X, c.Y})) {
                Checkers probe = match_;
                EXPECT_FALSE(probe.DoSelect(c)) << c.Name();
            }
        });
        auto pick = movable.begin();
        std::advance(pick, Pick(movable.size()));
        EXPECT_TRUE(match_.DoSelect(Coords{pick->first, pick->second}));
        continuing_ = false;
        return match_.GetSelection();
    }

    // Tries the selection on every square of the board, compares the accepted ones with the
    // static steps, then plays one of them on both.
    bool StepToRandomTarget() {
        const TokenData selection = *match_.GetSelection();
        SquareSet accepted;
        bits::ForEachSquare(bits::Dark, [&](uint64_t square) {
            Checkers probe = match_;
            const Coords c = bits::CoordsOf(square);
            if (probe.DoAction(c.X, c.Y))
                accepted.insert({c.X, c.Y});
        });
        EXPECT_EQ(accepted, StaticTargets(selection, continuing_)) << selection.Position().Name();
        if (!match_.HasMandatoryCapture()) {
            // Plain moves: the highlighted squares are the targets.
            const BoardToken token{selection.Owner, selection.PosX, selection.PosY, selection.Rank};
            EXPECT_EQ(SquaresOf(match_.GetTargetsValidForNextMove(token)), accepted);
        }
        if (accepted.empty()) {
            ADD_FAILURE() << "the selected token has no step";
            return false;
        }
        auto pick = accepted.begin();
        std::advance(pick, Pick(accepted.size()));
        const Coords to{pick->first, pick->second};
        EXPECT_EQ(match_.HasMandatoryCapture(), mandatory_);
        const auto played = Checkers::PlayStep(static_, selection, to,
                                               {.limits = limits_,
                                                .mandatoryCapture = mandatory_,
                                                .quiet = true,
                                                .landings = &between_});
        const auto moved = match_.DoAction(to.X, to.Y);
        if (!played || !moved) {
            ADD_FAILURE() << "step to " << to.Name() << " refused";
            return false;
        }
        EXPECT_EQ(*moved, played->moved);
        EXPECT_EQ(match_.GetSelection(), played->selection);
        // At the end of the turn the live match has run its winner check already.
        if (played->selection) {
            EXPECT_EQ(match_.GetBoard(), static_) << "board after the step to " << to.Name();
        }
        quietKingSteps_ = played->quietKingStep ? quietKingSteps_ + 1 : 0;
        continuing_ = true;
        return true;
    }

    // The live match's own winner check, against the static one on the same position.
    void ExpectTurnEndAsStatic() {
        const Players side = match_.GetActivePlayer();
        Board handedOut = static_;
        const Players winner = Checkers::CheckForWinner(quietKingSteps_, static_, side, mandatory_,
                                                        &between_, limits_);
        ExpectFirstStepsHandedOut(handedOut, side, winner);
        EXPECT_EQ(match_.GetWinner(), EndFor(winner));
        EXPECT_EQ(match_.HasMandatoryCapture(), mandatory_);
        EXPECT_EQ(match_.GetBoard(), static_) << "marks after the winner check";
        if (mandatory_) {
            EXPECT_EQ(match_.GetBetweenPositions(), between_);
        }
        EXPECT_EQ(match_.GetEmptyMoveCounter(), quietKingSteps_);
    }

    // The winner check that hands out the side's first steps decides and marks board exactly
    // as the plain one did on static_, and its steps are the generator's.
    void ExpectFirstStepsHandedOut(Board board, Players side, Players winner) const {
        bool mandatory = !mandatory_;
        CoordsList between;
        SideMoves first;
        first.push_back({});  // a stale entry must not survive
        EXPECT_EQ(Checkers::CheckForWinner(quietKingSteps_, board, side, mandatory, &between,
                                           limits_, &first),
                  winner);
        EXPECT_EQ(board, static_);
        // A draw decides before anything is found, and only a capture writes the landings.
        if (winner != Players::None) {
            EXPECT_EQ(mandatory, mandatory_);
        }
        if (winner != Players::None && mandatory_) {
            EXPECT_EQ(between, between_);
        }
        SideMoves expected;
        if (winner == Players::Undefined)
            MoveGenerator(static_, side, limits_).SideSteps(expected);
        ASSERT_EQ(first.size(), expected.size());
        for (int k = 0; k < first.size(); ++k) {
            const Move& a = first[k];
            const Move& b = expected[k];
            EXPECT_TRUE(a.from == b.from && a.to == b.to && a.taken == b.taken &&
                        a.direction == b.direction && a.distance == b.distance &&
                        a.captures == b.captures)
                << "first step " << k << ": " << a.From().Name() << "-" << a.To().Name();
        }
    }

    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    probe::Limits limits_;
    std::mt19937 random_;
    Checkers match_;
    Board static_ = Board::Initial();
    CoordsList between_;
    bool mandatory_ = false;
    bool continuing_ = false;
    int32_t quietKingSteps_ = 0;
};

TEST(LiveMatch, EveryStepOffersWhatTheStaticOperationsOfferUnderBothRuleSets) {
    const QuietLog quiet;
    for (const RuleSetRow& row : RuleSetRows) {
        SCOPED_TRACE(row.name);
        int steps = 0;
        for (uint32_t seed = 1; seed <= 100 && !::testing::Test::HasFailure(); ++seed)
            steps += LiveMatch(probe::Limits::Of(row), seed).Play(200);
        // A hundred matches of a few dozen steps at least: the matches really were played.
        EXPECT_GT(steps, 100 * 20);
    }
}

}  // namespace
}  // namespace rules::testing
