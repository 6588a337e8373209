/*
 * Checks game records in both directions: played turns are written as PDN text, parsed and
 * replayed, and hand-written texts are parsed and replayed or refused. Parsing handles the syntax
 * and leaves the legality of moves to the replay, so the two kinds of error are tested apart. The
 * helpers Parse and Play turn an unexpected error into a test failure and return an empty value,
 * which is why callers check sizes before they index.
 */
#include <gtest/gtest.h>

#include <random>

#include "records/Colours.h"
#include "records/Fen.h"
#include "records/Record.h"
#include "records/Replay.h"

namespace {

using records::PdnGame;
using rules::RuleSet;

// ADD_FAILURE does not stop the test and, unlike ASSERT, may be used in a function that returns a
// value. After an error the caller gets an empty list.
std::vector<PdnGame> Parse(std::string_view text) {
    auto result = records::ParsePdn(text);
    if (const auto* error = std::get_if<records::PdnError>(&result))
        ADD_FAILURE() << error->Text();
    return std::holds_alternative<std::vector<PdnGame>>(result)
               ? std::get<std::vector<PdnGame>>(result)
               : std::vector<PdnGame>{};
}

records::ReplayGame Play(const PdnGame& game) {
    auto result = records::Replay(game);
    if (const auto* error = std::get_if<records::PdnError>(&result)) {
        ADD_FAILURE() << error->Text();
        return {};
    }
    return std::get<records::ReplayGame>(result);
}

// A random game to its end (or 120 turns) with the rules' own turns.
records::MatchFacts RandomMatch(RuleSet ruleSet, unsigned seed) {
    // The standard fixes the output of mt19937 for a given seed, and the plain modulo below adds
    // no library-dependent distribution, so a failing seed can be run again.
    std::mt19937 random(seed);
    records::MatchFacts facts{.ruleSet = ruleSet, .event = "Test", .date = "2026.12.24"};
    rules::TurnPosition position{rules::Board::Initial(), records::FirstMover(ruleSet), 0};
    for (int ply = 0; ply < 120 && facts.end == rules::GameEnd::Running; ++ply) {
        const auto turns = rules::LegalTurns(position, ruleSet);
        // Leaving here also keeps the modulo below from dividing by zero.
        if (turns.empty())
            break;
        const auto& turn = turns[random() % turns.size()];
        // The turn was taken from LegalTurns for this very position and rule set, so the result is
        // dereferenced without a check.
        const auto result = rules::ApplyTurn(position, ruleSet, turn, records::kNoDrawLimit);
        facts.turns.push_back(turn);
        position = result->next;
        facts.end = result->end;
    }
    return facts;
}

TEST(PdnTest, RecordedMatchesReadBackToTheSamePosition) {
    for (const RuleSet ruleSet : {RuleSet::English, RuleSet::Brazilian})
        for (unsigned seed = 1; seed <= 40; ++seed) {
            // Eighty games in all, forty for either rule set. A game stopped by the turn limit
            // keeps the end Running, and that has to survive the round trip too.
            const records::MatchFacts facts = RandomMatch(ruleSet, seed);
            const auto game = records::RecordOf(facts);
            ASSERT_TRUE(game);
            const std::string text = records::WritePdn(*game);
            const auto games = Parse(text);
            ASSERT_EQ(games.size(), 1u) << text;
            EXPECT_EQ(games[0].moves, game->moves);
            EXPECT_EQ(games[0].result, game->result);
            const records::ReplayGame replay = Play(games[0]);
            // Equal move texts are not enough: the replay must resolve them to the same turns,
            // including the landings in between.
            ASSERT_EQ(replay.turns, facts.turns) << text;
            EXPECT_EQ(replay.end, facts.end);
        }
}

TEST(PdnTest, TagsInOrderAndEachRuleSetsNotation) {
    records::MatchFacts english{.ruleSet = RuleSet::English,
                                .event = "Quick match",
                                .site = "Checkers",
                                .date = "2026.12.24",
                                .white = "Ana",
                                .black = "Bo \"the bold\""};
    // The most played opening move and its usual answer.
    english.turns = {{{{6, 6}, {5, 5}}}, {{{3, 3}, {2, 4}}}};
    // The end chooses the result, here 1/2-1/2, which appears both as a tag and after the last
    // move. The round was left unset and is written as "-". No start position is given, so no FEN
    // tag appears.
    english.end = rules::GameEnd::Draw;
    const std::string text = records::WritePdn(*records::RecordOf(english));
    EXPECT_EQ(text,
              "[Event \"Quick match\"]\n[Site \"Checkers\"]\n[Date \"2026.12.24\"]\n"
              "[Round \"-\"]\n[White \"Ana\"]\n[Black \"Bo \\\"the bold\\\"\"]\n"
              "[Result \"1/2-1/2\"]\n[GameType \"21\"]\n\n1. 11-15 22-17 1/2-1/2\n");
    EXPECT_EQ(Parse(text).at(0).Tag("Black"), "Bo \"the bold\"");
}

// The short form names the first and last square, and the replay has to find the landings between.
// In the English case 9 jumps 14 to land on 18, then 23 to land on 27, so 9x27 is written back as
// 9x18x27.
TEST(PdnTest, MultipleCapturesListEveryLanding) {
    // An English double jump by Black, and a Brazilian king's flying double capture.
    const struct {
        RuleSet ruleSet;
        const char* fen;
        const char* written;
        const char* shortForm;
    } cases[] = {
        {RuleSet::English, "B:W14,23:B9", "1. 9x18x27", "9x27"},
        {RuleSet::Brazilian, "W:WKa1:Bc3,e3,h8", "1. a1xd4xf2", "a1xf2"},
    };
    for (const auto& c : cases) {
        rules::TurnPosition start = std::get<rules::TurnPosition>(records::ParseFen(c.fen));
        const auto full =
            Parse(std::string("[GameType \"") + (c.ruleSet == RuleSet::English ? "21" : "26") +
                  "\"][FEN \"" + c.fen + "\"] " + c.shortForm + " *");
        ASSERT_EQ(full.size(), 1u);
        const records::ReplayGame replay = Play(full[0]);
        ASSERT_EQ(replay.turns.size(), 1u) << c.written;
        // Giving the start position is what makes the writer add the FEN tag checked below. The
        // end keeps its default, hence the result token "*".
        records::MatchFacts facts{.ruleSet = c.ruleSet, .start = start, .turns = replay.turns};
        const std::string text = records::WritePdn(*records::RecordOf(facts));
        EXPECT_NE(text.find(std::string(c.written) + " *"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("[FEN \"")), std::string::npos);
    }
}

TEST(PdnTest, SeveralGamesWithCommentsVariationsAndNumbering) {
    // Game one mixes in a line comment, brace comments, a variation holding a comment with its own
    // parentheses, a $ code and a ?! suffix. None of them may count as a move, so four moves
    // remain.
    const auto games = Parse(
        "; a collection\n"
        "[Event \"One\"]\n[GameType \"21\"]\n"
        "1. 11-15 {the old faithful} 23-19 (22-17 $1 {a (side) line} 9-14) 2. 8-11?! 22-17 1-0\n"
        "\n[Event \"Two\"][GameType \"26,W,8,8,A0,0\"]\n1.c3-d4 f6-e5 2.d4xf6 g7xe5 *\n"
        "[Event \"Three\"]\n1. 11-15 22-18 2. 15x22 25x18\n"
        "[GameType \"21,B,8,8,N1,1\"]\n1. 22-18 11-15 0-1\n");
    ASSERT_EQ(games.size(), 4u);
    EXPECT_EQ(games[0].moves.size(), 4u);
    EXPECT_EQ(games[0].result, "1-0");
    // Four turns give five positions, because the starting one is included.
    EXPECT_EQ(Play(games[1]).positions.size(), 5u);
    // Without a result token the game ends where the next one's tags begin.
    EXPECT_EQ(games[2].result, "*");
    EXPECT_EQ(Play(games[2]).turns.size(), 4u);
    // Numbered from the other side: 22-18 there is 11-15 here.
    EXPECT_EQ(games[3].moves[0].squares.front(), records::ParseSquare("11"));
    EXPECT_EQ(Play(games[3]).turns.size(), 2u);
}

// Lines and columns count from 1. Something left open is reported where it opens, as with the
// brace in column 10, but a missing closing quote is reported where the line ends, in column 11.
TEST(PdnTest, BadInputSaysLineAndColumn) {
    const struct {
        const char* text;
        std::size_t line;
        std::size_t column;
        const char* message;
    } parseErrors[] = {
        {"[Event \"x]\n1. 11-15", 1, 11, "closing quote"},
        {"[Event x]", 1, 8, "a tag reads"},
        {"1. 11-15 {never closed", 1, 10, "comment is never closed"},
        {"1. 11-15 (23-19", 1, 10, "variation is never closed"},
        {"\n1. 11-99 *", 2, 4, "bad move \"11-99\""},
        {"1. 11 *", 1, 4, "bad move"},
        {"1. 11-15 # *", 1, 10, "unexpected character"},
    };
    for (const auto& c : parseErrors) {
        const auto result = records::ParsePdn(c.text);
        ASSERT_TRUE(std::holds_alternative<records::PdnError>(result)) << c.text;
        const auto& error = std::get<records::PdnError>(result);
        EXPECT_EQ(error.line, c.line) << c.text << ": " << error.Text();
        EXPECT_EQ(error.column, c.column) << c.text << ": " << error.Text();
        EXPECT_NE(error.message.find(c.message), std::string::npos) << error.Text();
    }
    // These texts parse without error and fail in the replay. In "W:W18:B14,9" the man on 18
    // cannot take 14 because the landing square 9 is occupied. In the last one 9x18 takes White's
    // only man, so the game is over before 1-5.
    const struct {
        const char* text;
        const char* message;
    } replayErrors[] = {
        {"1. 11-15 23-19 2. 15-22 *", "do not allow"},
        {"[GameType \"20\"] 1. 32-28 *", "GameType \"20\""},
        {"[FEN \"W:W1:B1\"] 1. 1-5 *", "FEN, column 7"},
        {"[FEN \"W:W18:B14,9\"] 1. 18x9 *", "do not allow"},
        {"[FEN \"B:W14:B9\"] 1. 9x18 2. 1-5 *", "after the end"},
    };
    for (const auto& c : replayErrors) {
        const auto games = Parse(c.text);
        ASSERT_EQ(games.size(), 1u);
        const auto result = records::Replay(games[0]);
        ASSERT_TRUE(std::holds_alternative<records::PdnError>(result)) << c.text;
        EXPECT_NE(std::get<records::PdnError>(result).message.find(c.message), std::string::npos)
            << std::get<records::PdnError>(result).Text();
    }
}

}  // namespace
