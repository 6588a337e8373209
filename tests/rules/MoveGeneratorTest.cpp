// The generator's whole-board shortcuts against the sequences followed one by one: the winner
// check and the turn count take them whenever every capture is a single jump.
#include <random>

#include "RulesTestSupport.h"
#include "rules/Bitboard.h"
#include "rules/MoveGenerator.h"
#include "rules/Turn.h"

namespace rules::testing {
namespace {

// Order counts as well as content: the same steps listed in another order are unequal. The size
// check comes first so that b[k] stays in range.
bool SameSteps(const SideMoves& a, const SideMoves& b) {
    if (a.size() != b.size())
        return false;
    for (int k = 0; k < a.size(); ++k) {
        if (a[k].from != b[k].from || a[k].to != b[k].to || a[k].taken != b[k].taken ||
            a[k].captures != b[k].captures) {
            return false;
        }
    }
    return true;
}

// The winner check with a landing list (which may take the shortcut) marks, decides and hands
// out first steps as the one without (which follows every sequence) and as the generator's own
// side list; the turn count is the number of turns the walk plays.
void ExpectShortcutsAgree(const Board& board, Players side, RuleSet ruleSet) {
    const probe::Limits limits = probe::Limits::Of(RuleSetOf(ruleSet));
    // The winner check writes its marks into the board it is given, so each run gets its own copy
    // and board stays unmarked for the generator and LegalTurns below.
    Board quick = board;
    Board full = board;
    bool quickMandatory = false;
    bool fullMandatory = false;
    CoordsList landings;
    SideMoves first;
    // Zero quiet king steps keep the draw rule out of the answer; it would otherwise decide before
    // any capture is looked for.
    const Players quickWinner =
        Checkers::CheckForWinner(0, quick, side, quickMandatory, &landings, limits, &first);
    Players fullWinner;
    {
        LogCapture log;  // ties without a landing list are reported
        fullWinner = Checkers::CheckForWinner(0, full, side, fullMandatory, nullptr, limits);
    }
    EXPECT_EQ(quickWinner, fullWinner);
    EXPECT_EQ(quickMandatory, fullMandatory);
    EXPECT_EQ(quick.Masks(), full.Masks()) << "marks";
    const MoveGenerator generator(board, side, limits);
    SideMoves expected;
    generator.SideSteps(expected);
    // Only an undecided position has first steps to hand out, so with a winner found the list is
    // not compared.
    if (quickWinner == Players::Undefined) {
        EXPECT_TRUE(SameSteps(first, expected)) << "first steps";
    }
    // Turns are counted here, not steps: a man jumping twice adds two steps to the game but one
    // turn to this number.
    EXPECT_EQ(generator.CountTurns(), LegalTurns({board, side}, ruleSet).size());
}

struct ShortcutCase {
    const char* name;
    RuleSet ruleSet;
    std::initializer_list<std::pair<const char*, char>> pieces;
};

TEST(MoveGeneratorShortcuts, SquaresAreScannedColumnByColumn) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 200; ++round) {
        // Round 0 takes all 64 squares and so fixes the complete order: A1, A2 up to A8, then B1.
        // The other rounds keep about a quarter of the squares, since a bit must be set in both
        // random numbers.
        const uint64_t set = round == 0 ? ~uint64_t{0} : random() & random();
        std::vector<Coords> expected;
        for (int32_t x = 1; x <= 8; ++x) {
            for (int32_t y = 1; y <= 8; ++y) {
                if (set & Board::Mask(x, y))
                    expected.push_back({x, y});
            }
        }
        std::vector<Coords> scanned;
        bits::ForEachSquare(set,
                            [&](uint64_t square) { scanned.push_back(bits::CoordsOf(square)); });
        ASSERT_EQ(scanned, expected);
    }
}

TEST(MoveGeneratorShortcuts, CountAllIsTheSumOfTheCountsUpToFourFullSets) {
    std::mt19937_64 random(7);
    for (int round = 0; round < 1000; ++round) {
        uint64_t sets[4];
        for (uint64_t& set : sets)
            set = random() & bits::Dark;
        const int expected = bits::Count(sets[0]) + bits::Count(sets[1]) + bits::Count(sets[2]) +
                             bits::Count(sets[3]);
        ASSERT_EQ(bits::CountAll(sets[0], sets[1], sets[2], sets[3]), expected);
    }
    // Random sets hold about 16 squares each and hardly reach the top, so the ends are checked
    // apart: 32 dark squares in each of four sets make 128.
    EXPECT_EQ(bits::CountAll(bits::Dark, bits::Dark, bits::Dark, bits::Dark), 128);
    EXPECT_EQ(bits::CountAll(0, 0, 0, 0), 0);
}

TEST(MoveGeneratorShortcuts, AgreeWithFollowedSequencesOnChosenPositions) {
    // Whether a capture goes on decides if the shortcut may be taken. In "a jump that goes on" the
    // man takes D4 from C3, lands on E5, then takes F6 and lands on G7: two captures, so the
    // sequence must be followed. In "no step at all" B2 stops the man's step and C3 the jump over
    // B2, so the side to move has lost.
    const ShortcutCase cases[] = {
        // The way back over the token just taken is no second jump.
        {"a man's jump, backwards allowed", RuleSet::Brazilian, {{"C3", 'm'}, {"D4", 'M'}}},
        {"a short king's jump", RuleSet::English, {{"C3", 'k'}, {"D4", 'M'}, {"H8", 'M'}}},
        {"a jump that goes on", RuleSet::English, {{"C3", 'm'}, {"D4", 'M'}, {"F6", 'M'}}},
        {"two jumpers landing on one square, one going on",
         RuleSet::English,
         {{"C3", 'm'}, {"D4", 'M'}, {"G3", 'k'}, {"F4", 'M'}, {"D6", 'M'}}},
        {"a man going on backwards from the far row",
         RuleSet::Brazilian,
         {{"E5", 'm'}, {"F6", 'M'}, {"F8", 'M'}, {"D8", 'M'}}},
        {"a flying king on the board", RuleSet::Brazilian, {{"A1", 'k'}, {"D4", 'M'}}},
        {"jumps of both men",
         RuleSet::English,
         {{"C3", 'm'}, {"D4", 'M'}, {"G3", 'm'}, {"H4", 'M'}}},
        {"no capture", RuleSet::English, {{"C3", 'm'}, {"F6", 'M'}}},
        {"no step at all", RuleSet::English, {{"A1", 'm'}, {"B2", 'M'}, {"C3", 'M'}}},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectShortcutsAgree(Pieces(c.pieces), Players::Player2, c.ruleSet);
    }
}

TEST(MoveGeneratorShortcuts, AgreeWithFollowedSequencesAlongRandomGames) {
    for (const RuleSet ruleSet : {RuleSet::Brazilian, RuleSet::English}) {
        SCOPED_TRACE(RuleSetOf(ruleSet).name);
        int positions = 0;
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            std::mt19937 random(seed);
            TurnPosition position{Board::Initial(), Players::Player2};
            for (int turn = 0; turn < 120; ++turn) {
                // Compared before the turns are asked for, so a position with no turn left is
                // covered too.
                ExpectShortcutsAgree(position.board, position.toMove, ruleSet);
                ++positions;
                const auto turns = LegalTurns(position, ruleSet);
                // Without this break turns.size() - 1 would wrap round to a huge number and the
                // pick below would read past the end.
                if (turns.empty())
                    break;
                const auto& steps =
                    turns[std::uniform_int_distribution<std::size_t>(0, turns.size() - 1)(random)];
                const std::optional<TurnResult> played = ApplyTurn(position, ruleSet, steps, 1000);
                ASSERT_TRUE(played);
                position = played->next;
                if (played->end != GameEnd::Running)
                    break;
            }
        }
        // 30 games of 20 positions make 600 for each rule set, out of at most 30 * 120 = 3600.
        EXPECT_GT(positions, 30 * 20);  // the games really went on
    }
}

}  // namespace
}  // namespace rules::testing
