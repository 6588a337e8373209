// The rule sets as values: the table, the name lookup, and the static operations answering for
// whichever rule set they are given, from several threads at once.
#include <future>
#include <stdexcept>

#include "RulesTestSupport.h"

namespace rules::testing {
namespace {

struct RowCase {
    const char* name;
    const char* optionName;
    RuleSet ruleSet;
    // 7 is the longest diagonal, from A1 to H8, so the range never stops a Brazilian king before
    // the edge does; 1 lets an English king reach only the next square.
    int32_t kingRange;
    bool menCaptureBackwards;
    bool whiteMovesFirst;
    const char* queueName;
};

TEST(RuleSetRowTest, EachSetIsFoundByBothItsNamesWithItsRules) {
    const RowCase cases[] = {
        {"Brazilian", "brazilian", RuleSet::Brazilian, 7, true, true, "LiveQueue001"},
        {"English", "english", RuleSet::English, 1, false, false, "LiveQueue002"},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const RuleSetRow& row = RuleSetOf(c.ruleSet);
        EXPECT_EQ(row.ruleSet, c.ruleSet);
        EXPECT_STREQ(row.name, c.name);
        EXPECT_EQ(row.kingRange, c.kingRange);
        EXPECT_EQ(row.menCaptureBackwards, c.menCaptureBackwards);
        EXPECT_EQ(row.whiteMovesFirst, c.whiteMovesFirst);
        EXPECT_STREQ(row.queueName, c.queueName);
        // Both spellings must lead to the same row. The lookup result is asserted first because it
        // is dereferenced right after.
        for (const char* name : {c.name, c.optionName}) {
            const auto found = FindRuleSet(name);
            ASSERT_TRUE(found) << name;
            EXPECT_EQ(found->ruleSet, c.ruleSet) << name;
        }
        const probe::Limits limits = probe::Limits::Of(row);
        EXPECT_EQ(limits.kingRange, c.kingRange);
        EXPECT_EQ(limits.menBackwards, c.menCaptureBackwards);
    }
}

TEST(RuleSetRowTest, UnknownNamesAndValuesAreRefused) {
    // Names must match exactly: other capitals, a trailing blank, a shortened name or a number
    // find nothing.
    for (const char* name : {"", "dutch", "ENGLISH", "Brazilian ", "brazil", "0"})
        EXPECT_FALSE(FindRuleSet(name)) << '"' << name << '"';
    // The thread test below depends on this: it sets the active rule set to 2 so that looking it
    // up throws.
    EXPECT_THROW(RuleSetOf(static_cast<RuleSet>(2)), std::out_of_range);
    EXPECT_THROW(RuleSetOf(static_cast<RuleSet>(-1)), std::out_of_range);
}

// A position whose turns differ between the rule sets, and the turns under each.
struct RulesCase {
    const char* what;
    Board board;
    std::set<std::string> brazilian;
    std::set<std::string> english;
};

// On the first board the Brazilian king passes B2 and C3, takes D4 and may land on any of the four
// squares behind it, while the English king only steps to B2. On the second the Brazilian man must
// take C3 backwards, so D4-B2 is its only turn; the English man may not and steps forward to C5 or
// E5.
std::vector<RulesCase> Cases() {
    return {
        {"a king takes from afar only under Brazilian rules",
         Pieces({{"A1", 'k'}, {"D4", 'M'}}),
         {"A1-E5", "A1-F6", "A1-G7", "A1-H8"},
         {"A1-B2"}},
        {"a man takes backwards only under Brazilian rules",
         Pieces({{"D4", 'm'}, {"C3", 'M'}, {"H8", 'M'}}),
         {"D4-B2"},
         {"D4-C5", "D4-E5"}},
    };
}

std::set<std::string> TurnsUnder(const Board& board, const probe::Limits& limits) {
    std::set<std::string> turns;
    // At depth 1 the divide has one entry for each legal turn, so its texts are the turns
    // themselves.
    for (const auto& entry : perft::Count({board, Players::Player2}, 1, true, limits).divide)
        turns.insert(entry.turn);
    return turns;
}

// Deep enough that both threads are still counting while the other runs.
std::vector<uint64_t> StartCounts(const probe::Limits& limits) {
    return perft::Count({Board::Initial(), Players::Player2}, 6, false, limits).nodes;
}

TEST_F(RulesTest, BothRuleSetsGiveTheirOwnAnswersOnTwoThreadsAtOnce) {
    const probe::Limits brazilian = probe::Limits::Of(RuleSetOf(RuleSet::Brazilian));
    const probe::Limits english = probe::Limits::Of(RuleSetOf(RuleSet::English));
    const std::vector<RulesCase> cases = Cases();
    for (const RulesCase& c : cases) {
        EXPECT_EQ(TurnsUnder(c.board, brazilian), c.brazilian) << c.what;
        EXPECT_EQ(TurnsUnder(c.board, english), c.english) << c.what;
    }
    // Counted one after the other before any thread starts, so that the threads are measured
    // against undisturbed answers.
    const std::vector<uint64_t> brazilianCounts = StartCounts(brazilian);
    const std::vector<uint64_t> englishCounts = StartCounts(english);

    // An operation still reading the game's active rule set throws instead of answering.
    RulesData::Instance().activeRuleSet = static_cast<RuleSet>(2);
    // Returns the name of the first case that differs, or an empty string, so that the
    // expectations are made on the test's own thread. It captures the cases and counts by
    // reference; they outlive both threads because get() waits below.
    const auto run = [&](const probe::Limits& limits, bool isBrazilian) {
        for (int round = 0; round < 20; ++round) {
            for (const RulesCase& c : cases) {
                if (TurnsUnder(c.board, limits) != (isBrazilian ? c.brazilian : c.english))
                    return std::string(c.what);
            }
        }
        if (StartCounts(limits) != (isBrazilian ? brazilianCounts : englishCounts))
            return std::string("start position counts");
        return std::string();
    };
    // Without launch::async the library could put off both calls until get() and run them one
    // after the other.
    auto first = std::async(std::launch::async, run, brazilian, true);
    auto second = std::async(std::launch::async, run, english, false);
    // get() also rethrows what the thread threw, so a use of the invalid active rule set shows up
    // as a failure here.
    EXPECT_EQ(first.get(), "") << "Brazilian";
    EXPECT_EQ(second.get(), "") << "English";
}

TEST_F(RulesTest, TheDrawLimitIsTheOneGiven) {
    // Two lone kings in opposite corners have nothing to take, so only the counter can decide.
    Board board = Pieces({{"A1", 'k'}, {"H8", 'K'}});
    bool mandatory = false;
    probe::Limits limits = probe::Limits::Of(RuleSetOf(RuleSet::English));
    limits.emptyMoveLimit = 4;
    EXPECT_EQ(Checkers::CheckForWinner(3, board, Players::Player2, mandatory, nullptr, limits),
              Players::Undefined);
    // The limit itself already counts as a draw: with a limit of 4, three quiet steps leave the
    // match open and the fourth ends it.
    EXPECT_EQ(Checkers::CheckForWinner(4, board, Players::Player2, mandatory, nullptr, limits),
              Players::None);
}

}  // namespace
}  // namespace rules::testing
