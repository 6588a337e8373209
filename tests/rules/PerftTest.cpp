// Turn counts from the start position (the published Brazilian perft, and English checkers with
// the longest capture compulsory) and the tool's handling of its input.
#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <map>

#include "RulesTestSupport.h"

namespace rules::testing {
namespace {

TEST_F(RulesTest, StartPositionCountsBrazilian) {
    const auto result =
        perft::Count({Board::Initial(), Players::Player2}, 6, false, probe::Limits::Active());
    // Entry k holds the turns at depth k + 1, so the list has one number for each of the six
    // depths.
    EXPECT_EQ(result.nodes, (std::vector<uint64_t>{7, 49, 302, 1469, 7473, 37628}));
}

TEST_F(RulesTest, StartPositionCountsEnglish) {
    // Must come before Limits::Active(), which takes its values from the active rule set; without
    // it the count would be the Brazilian one of the test above.
    UseRules(RuleSet::English);
    const auto result =
        perft::Count({Board::Initial(), Players::Player2}, 6, false, probe::Limits::Active());
    // The rule sets agree up to depth 4 (1469) and part at depth 5, 7361 against 7473 turns. A
    // shallower count could not tell them apart.
    EXPECT_EQ(result.nodes, (std::vector<uint64_t>{7, 49, 302, 1469, 7361, 36473}));
}

// Positions with kings, long captures and crowning in the middle of a sequence, besides the start.
struct ModeCase {
    const char* name;
    RuleSet ruleSet;
    int depth;
    const char* position;  // empty: the start
};

// Plays every position in three modes. The played count is the reference; the bulk count must
// match its totals, and the live count both its totals and its numbers for each first turn.
TEST_F(RulesTest, BulkAndLiveCountsAreThePlayedOnes) {
    const ModeCase cases[] = {
        {"start brazilian", RuleSet::Brazilian, 4, ""},
        {"start english", RuleSet::English, 4, ""},
        {"kings brazilian", RuleSet::Brazilian, 3,
         ".......K/M......./.....M../......../.k....../......m./...k..../..m..... 2"},
        {"kings english", RuleSet::English, 4,
         ".......K/M......./.....M../......../.k....../......m./...k..../..m..... 2"},
        {"middle brazilian", RuleSet::Brazilian, 3,
         ".M.M.M.M/M...M.M./.M.M...M/..M...M./.m...m../m...m.m./.m.m.m.m/m.m.m... 2"},
        {"crowning in a sequence english", RuleSet::English, 4,
         "......../..M.M.../.m....../......../......../......../......../........ 2"},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        UseRules(c.ruleSet);
        perft::Position position{Board::Initial(), Players::Player2};
        // An empty string begins with its terminating zero, so the start position stays. For other
        // text std::get throws if the parser returned an error instead of a position, which fails
        // the test.
        if (*c.position)
            position = std::get<perft::Position>(perft::ParsePosition(c.position));
        const probe::Limits limits = probe::Limits::Active();
        const auto played = perft::Count(position, c.depth, true, limits, perft::Mode::Played);
        // Three counts of zero would agree without proving anything, so the deepest level must
        // have been reached.
        ASSERT_GT(played.nodes.back(), 0u);
        const auto bulk = perft::Count(position, c.depth, false, limits, perft::Mode::Bulk);
        EXPECT_EQ(bulk.nodes, played.nodes);
        engine::LogLevel level = engine::Log::Level();
        engine::Log::SetLevel(engine::LogLevel::Warning);  // the live match logs every probe
        const auto live = perft::Count(position, c.depth, true, limits, perft::Mode::Live);
        // The level is shared by the whole process, so it goes back to what it was as soon as the
        // live count is done.
        engine::Log::SetLevel(level);
        EXPECT_EQ(live.nodes, played.nodes);
        // The live count tries the squares in board order, so its first turns come in another.
        const auto byTurn = [](const perft::PerftResult& r) {
            // A map sorts by the text of the turn, which takes the order of the first turns out of
            // the comparison and leaves only their counts.
            std::map<std::string, uint64_t> turns;
            for (const auto& entry : r.divide)
                turns[entry.turn] = entry.nodes;
            return turns;
        };
        EXPECT_EQ(byTurn(live), byTurn(played));
    }
}

TEST_F(RulesTest, DivideSumsToTheTotal) {
    const auto result =
        perft::Count({Board::Initial(), Players::Player2}, 3, true, probe::Limits::Active());
    ASSERT_EQ(result.divide.size(), 7u);
    uint64_t sum = 0;
    for (const auto& entry : result.divide)
        sum += entry.nodes;
    // 302 is the depth 3 total of the start position tests, here made up of the counts below the
    // seven first turns.
    EXPECT_EQ(sum, 302u);
    // Squares are scanned column by column, and A3 holds the first man in that order that is able
    // to move.
    EXPECT_EQ(result.divide.front().turn, "A3-B4");
}

TEST_F(RulesTest, DecidedPositionHasNoTurns) {
    // Player2 to move with nothing left that can move.
    const auto result =
        perft::Count({Pieces({{"A1", 'm'}, {"B2", 'M'}, {"C3", 'M'}}), Players::Player2}, 3, false,
                     probe::Limits::Active());
    // B2 blocks the man on A1 and C3 blocks the jump over B2. A decided position still gives one
    // entry for each depth asked for, all of them zero.
    EXPECT_EQ(result.nodes, (std::vector<uint64_t>{0, 0, 0}));
}

TEST(PositionText, RoundTrip) {
    // Rows run from 8 down to 1 and columns from A to H, followed by the side to move. Lower case
    // is Player2, upper case Player1.
    const std::string text =
        ".M.M.M.M/M.M.M.M./.M.M.M.M/......../......../m.m.m.m./.m.m.m.m/m.m.m.m. 2";
    const auto parsed = perft::ParsePosition(text);
    ASSERT_TRUE(std::holds_alternative<perft::Position>(parsed));
    EXPECT_EQ(std::get<perft::Position>(parsed).board, Board::Initial());
    EXPECT_EQ(perft::FormatPosition(std::get<perft::Position>(parsed)), text);
    // The same position as draughts programs write it.
    const auto fen = perft::ParsePosition("W:W21-32:B1-12");
    // White in the FEN is Player2: formatting the result gives the lower-case men on rows 1 to 3
    // and the closing 2 of the text above.
    ASSERT_TRUE(std::holds_alternative<perft::Position>(fen));
    EXPECT_EQ(perft::FormatPosition(std::get<perft::Position>(fen)), text);
}

struct ToolRun {
    // Stays -1 when the tool could not be started or did not exit normally, so it never passes for
    // the expected 0 or 2.
    int exitCode = -1;
    std::string output;
};

// Runs the tool through the shell and collects its output. The arguments go in as they are, so a
// position, which contains a space, must bring its own quotes. Error output is joined to the
// normal output because the messages are searched for there.
ToolRun RunTool(const std::string& arguments) {
    ToolRun run;
    const std::string command =
        std::string("'") + CHECKERS_PERFT_BINARY + "' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 512> buffer{};
    // A line longer than the buffer arrives in pieces that are simply joined. Reading to the end
    // before pclose lets the tool finish writing.
    while (fgets(buffer.data(), buffer.size(), pipe))
        run.output += buffer.data();
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(PerftTool, RefusesBadInputWithAClearMessage) {
    const std::string good =
        "......../......../......../......../......../......../......../m....... 2";
    // Each message is only a part of the expected output. Rows are named as on the board, so the
    // seventh row of the text is row 2. In the FEN case column 11, counted from 1, is where the
    // range 1-33 begins, which runs past the 32 playing squares.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"--rules brazilian --depth 2 --position '......../......../......../m....... 2'",
         "8 rows"},
        {"--rules brazilian --depth 2 --position '......../......../......../......../"
         "......../......../......./m....... 2'",
         "row 2 needs 8 squares"},
        {"--rules brazilian --depth 2 --position '......../......../......../......../"
         "......../......../......../x....... 2'",
         "unknown character 'x' on A1"},
        {"--rules brazilian --depth 2 --position '......../......../......../......../"
         "......../......../......../.m...... 2'",
         "token on B1"},
        {"--rules brazilian --depth 2 --position '......../......../......../......../"
         "......../......../......../m....... 3'",
         "side to move must be 1 or 2"},
        {"--rules brazilian --depth 2 --position 'm.......'", "side to move"},
        {"--rules english --depth 2 --position 'W:W21-32:B1-33'", "FEN, column 11: bad range"},
        {"--rules chinese --depth 2", "unknown rule set"},
        {"--rules english --depth 0", "depth must be"},
        {"--rules english --depth two", "depth must be"},
        {"--rules english", "--depth is required"},
        {"--depth 3", "--rules is required"},
        {"--rules english --depth 3 --speed", "unknown option \"--speed\""},
        {"--rules english --depth", "--depth needs a value"},
        {"--rules english --depth 2 --bulk --live", "--bulk and --live count in different ways"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.arguments << "\n"
                                                                 << run.output;
        // The rate is printed after a count, so its absence shows that the tool refused the input
        // before counting.
        EXPECT_EQ(run.output.find("nodes/s"), std::string::npos) << c.arguments;
    }
    // The counterpart to the refusals: a position of the same form with nothing wrong in it is
    // accepted.
    const ToolRun ok = RunTool("--rules english --depth 1 --position '" + good + "'");
    EXPECT_EQ(ok.exitCode, 0) << ok.output;
}

TEST(PerftTool, PrintsDepthLinesRateAndDivide) {
    const ToolRun run = RunTool("--rules english --depth 2 --divide");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Each of the seven first turns has seven replies, which gives the 49 of depth 2.
    EXPECT_NE(run.output.find("C3-D4 7\n"), std::string::npos) << run.output;
    // The rate differs from run to run, so only its label is matched, directly after the last
    // depth line.
    EXPECT_NE(run.output.find("depth 1 nodes 7\ndepth 2 nodes 49\nnodes/s "), std::string::npos)
        << run.output;
    for (const char* mode : {"--bulk", "--live"}) {
        const ToolRun counted = RunTool(std::string("--rules english --depth 3 ") + mode);
        ASSERT_EQ(counted.exitCode, 0) << mode << "\n" << counted.output;
        EXPECT_NE(counted.output.find("depth 2 nodes 49\ndepth 3 nodes 302\nnodes/s "),
                  std::string::npos)
            << mode << "\n"
            << counted.output;
    }
    // The winner check runs first: Player1 to move with its only man blocked has lost.
    const ToolRun decided = RunTool(
        "--rules brazilian --depth 2 --position '......../......../......../......../"
        "......../......../.......M/......m. 1'");
    // H2 moves down the board, where G1 is taken and a jump over it would leave the board. Being
    // decided is no input error, so the exit code is 0 and each depth is still printed.
    ASSERT_EQ(decided.exitCode, 0) << decided.output;
    EXPECT_NE(decided.output.find("depth 1 nodes 0\ndepth 2 nodes 0\n"), std::string::npos)
        << decided.output;
}

}  // namespace
}  // namespace rules::testing
