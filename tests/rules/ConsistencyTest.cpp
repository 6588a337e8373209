// The board's self-check: true wherever play goes, false for every kind of damage.
#include <algorithm>
#include <bit>
#include <functional>
#include <random>

#include "RulesTestSupport.h"
#include "rules/Bitboard.h"

namespace rules::testing {
namespace {

// Gives the one-bit mask of a named square. Light squares such as B1 are passed too, since the
// damage cases need bits where no token may stand.
uint64_t At(const char* square) {
    const Coords c = Sq(square);
    return Board::Mask(c.X, c.Y);
}

// The name is printed when a case fails. The function edits raw masks, so it can build states that
// break the board's rules.
struct Damage {
    const char* what;
    std::function<void(BoardMasks&)> apply;
};

TEST(BoardConsistency, EveryKindOfDamageIsFound) {
    // A turn in the middle of a capture: a king, a Source, a Target, a Used token, a
    // placeholder.
    Board sound = Pieces({{"C3", 'k'}, {"D4", 'M'}, {"F6", 'M'}, {"A7", 'M'}, {"H2", 'm'}});
    sound.SetState(3, 3, Specials::Source);
    sound.SetState(4, 4, Specials::Used);
    sound.SetState(6, 6, Specials::Target);
    sound.Set(TokenData(7, 7));
    // The undamaged board must pass first, otherwise a false result further down would prove
    // nothing about the damage.
    ASSERT_TRUE(sound.IsConsistent());
    ASSERT_TRUE(Board::Initial().IsConsistent());
    ASSERT_TRUE(Board().IsConsistent());

    // Each entry sets one extra bit in one mask of the sound board. F6 already carries the Target
    // mark, for example, so adding Used there gives one token two marks.
    const Damage damages[] = {
        {"a square of both sides", [](BoardMasks& m) { m.player2 |= At("D4"); }},
        {"a placeholder under a token", [](BoardMasks& m) { m.placeholders |= At("A7"); }},
        {"a king on an empty square", [](BoardMasks& m) { m.kings |= At("E5"); }},
        {"a king on a placeholder", [](BoardMasks& m) { m.kings |= At("G7"); }},
        {"a Used mark on an empty square", [](BoardMasks& m) { m.used |= At("E5"); }},
        {"a Source mark on an empty square", [](BoardMasks& m) { m.source |= At("E5"); }},
        {"a Target mark on an empty square", [](BoardMasks& m) { m.target |= At("E5"); }},
        {"Used and Target on one token", [](BoardMasks& m) { m.used |= At("F6"); }},
        {"Source and Target on one token", [](BoardMasks& m) { m.source |= At("F6"); }},
        {"Used and Source on one token", [](BoardMasks& m) { m.used |= At("C3"); }},
        {"a token on a light square", [](BoardMasks& m) { m.player1 |= At("B1"); }},
        {"a placeholder on a light square", [](BoardMasks& m) { m.placeholders |= At("H1"); }},
    };
    for (const Damage& d : damages) {
        BoardMasks masks = sound.Masks();
        d.apply(masks);
        // If the bit had been set already, the board would still be sound and the case would test
        // nothing.
        ASSERT_NE(masks, sound.Masks()) << d.what;
        EXPECT_FALSE(Board::FromMasks(masks).IsConsistent()) << d.what;
    }
}

// One random game played through the static operations, as the computer plays on copies.
class RandomGame {
  public:
    // The winner check does more than look for a winner: it also sets mandatory_, fills between_
    // and marks the tokens that must capture. Movable and Step rely on these, so it has to run
    // before the first turn.
    RandomGame(const probe::Limits& limits, uint32_t seed) : limits_(limits), random_(seed) {
        winner_ = Checkers::CheckForWinner(0, board_, toMove_, mandatory_, &between_, limits_);
    }

    // Plays up to turns complete turns, checking the board after every step and every winner
    // check; returns the steps played.
    int Play(int turns) {
        int steps = 0;
        for (int turn = 0; turn < turns && winner_ == Players::Undefined; ++turn) {
            const std::vector<TokenData> movable = Movable();
            // The winner check said the side can still move. An empty list here means that check
            // and ValidateMoves disagree.
            if (movable.empty()) {
                ADD_FAILURE() << "no token to move though the game runs";
                return steps;
            }
            std::optional<TokenData> selection = movable[Pick(movable.size())];
            // A capture that can go on leaves a selection behind, so one turn may take several
            // steps. Step clears the selection when the turn ends.
            while (selection) {
                if (!Step(selection))
                    return steps;
                ++steps;
                if (!board_.IsConsistent()) {
                    ADD_FAILURE() << "inconsistent after step " << steps;
                    return steps;
                }
            }
            // The side changes after the whole turn, not after a step. The check that follows then
            // works out the obligations of the new side.
            toMove_ = Opponent(toMove_);
            winner_ = Checkers::CheckForWinner(0, board_, toMove_, mandatory_, &between_, limits_);
            if (!board_.IsConsistent()) {
                ADD_FAILURE() << "inconsistent after the winner check of step " << steps;
                return steps;
            }
        }
        return steps;
    }

  private:
    // The count must not be zero, because count - 1 would wrap round to the largest value. Play
    // tests for an empty list before it calls this.
    std::size_t Pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }

    // The side to move's tokens that have a step (only those that must capture, if any).
    std::vector<TokenData> Movable() const {
        std::vector<TokenData> movable;
        // Under a mandatory capture the Source marks narrow the choice. Otherwise the full mask
        // leaves all tokens of the side in.
        const uint64_t own = board_.Of(toMove_) & (mandatory_ ? board_.SourceMarks() : ~0ull);
        bits::ForEachSquare(own, [&](uint64_t square) {
            const int32_t x = bits::XOf(square);
            const int32_t y = bits::YOf(square);
            const TokenData t = *board_.At(x, y);
            if (Checkers::ValidateMoves({board_, toMove_, x, y}, t.Rank, true, 0, limits_).Valid)
                movable.push_back(t);
        });
        return movable;
    }

    // One step of the selection to a random landing of its options that the rules accept.
    bool Step(std::optional<TokenData>& selection) {
        const TokenData s = *selection;
        const OptionGrid grid =
            *Checkers::ValidateMoves({board_, s.Owner, s.PosX, s.PosY}, s.Rank, false, 0, limits_)
                 .Options;
        std::vector<Coords> landings;
        // Clearing the lowest set bit on each round visits the present cells in rising order. The
        // cell index divided by the column count gives the row, the remainder the column.
        for (uint32_t cells = grid.Present(); cells; cells &= cells - 1) {
            const int cell = std::countr_zero(cells);
            landings.push_back(
                grid.Landing(cell / OptionGrid::MaxColumns, cell % OptionGrid::MaxColumns));
        }
        // The grid may offer landings that PlayStep refuses, so they are tried in random order
        // until one is accepted.
        std::shuffle(landings.begin(), landings.end(), random_);
        for (const Coords to : landings) {
            // Every attempt gets its own copy of the board, so a refused landing leaves nothing
            // behind on board_.
            Board next = board_;
            const auto played = Checkers::PlayStep(next, s, to,
                                                   {.limits = limits_,
                                                    .mandatoryCapture = mandatory_,
                                                    .quiet = true,
                                                    .landings = &between_});
            if (played) {
                board_ = next;
                // Holds the token on its new square while the capture goes on, and is empty once
                // the turn has ended.
                selection = played->selection;
                return true;
            }
        }
        ADD_FAILURE() << "the selected token has no step it may take";
        return false;
    }

    probe::Limits limits_;
    std::mt19937 random_;
    Board board_ = Board::Initial();
    Players toMove_ = Players::Player2;
    bool mandatory_ = false;
    // Filled by the winner check and handed to PlayStep, so it must belong to the current board
    // and side.
    CoordsList between_;
    Players winner_ = Players::Undefined;
};

TEST(BoardConsistency, RandomGamesStayConsistentUnderBothRuleSets) {
    for (const RuleSetRow& row : RuleSetRows) {
        SCOPED_TRACE(row.name);
        int steps = 0;
        // The seed chooses the game. Shuffle and the distribution are left to the standard
        // library, so another library may play different games for the same seed.
        for (uint32_t seed = 1; seed <= 40; ++seed)
            steps += RandomGame(probe::Limits::Of(row), seed).Play(300);
        // Forty games of a few dozen steps at least: the playout really played.
        EXPECT_GT(steps, 40 * 20);
    }
}

}  // namespace
}  // namespace rules::testing
