/*
 * Drives the square and FEN helpers with fixed texts and compares the positions, the text written
 * back and the errors with literal values. Parsing yields a variant, so a test first asserts which
 * alternative it holds and then reads it with std::get, which would throw on the wrong one. The
 * tests share no state.
 */
#include <gtest/gtest.h>

#include "records/Colours.h"
#include "records/Fen.h"
#include "records/Squares.h"

namespace {

using records::Notation;
using rules::Coords;

// Numbers run from row 8 down to row 1 and from left to right over the four dark squares of a row.
// Rows 8 to 5 use up 16, so row 4 starts with b4 as 17 and d4 is 18.
TEST(SquaresTest, NumbersAndNamesOfTheCorners) {
    const struct {
        const char* number;
        const char* name;
        Coords square;
    } cases[] = {{"1", "b8", {2, 8}},  {"4", "h8", {8, 8}},  {"5", "a7", {1, 7}},
                 {"18", "d4", {4, 4}}, {"29", "a1", {1, 1}}, {"32", "g1", {7, 1}}};
    for (const auto& c : cases) {
        EXPECT_EQ(records::ParseSquare(c.number), c.square) << c.number;
        EXPECT_EQ(records::ParseSquare(c.name), c.square) << c.name;
        EXPECT_EQ(records::SquareName(c.square, Notation::Numeric), c.number);
        EXPECT_EQ(records::SquareName(c.square, Notation::Algebraic), c.name);
    }
    // a2 is a light square. i1 and b0 have an even coordinate sum like the dark squares, so it
    // takes a range check to refuse them.
    for (const char* bad : {"0", "33", "a2", "i1", "b0", "", "1a", "-1", "A1"})
        EXPECT_FALSE(records::ParseSquare(bad)) << bad;
}

TEST(FenTest, TheOpeningInBothNotations) {
    const auto numeric = records::ParseFen("B:W21-32:B1-12");
    ASSERT_TRUE(std::holds_alternative<rules::TurnPosition>(numeric));
    const auto& position = std::get<rules::TurnPosition>(numeric);
    EXPECT_EQ(position.board.Masks(), rules::Board::Initial().Masks());
    EXPECT_EQ(position.toMove, records::kBlack);
    EXPECT_EQ(records::WriteFen(position, Notation::Numeric),
              "B:W21,22,23,24,25,26,27,28,29,30,31,32:B1,2,3,4,5,6,7,8,9,10,11,12");

    const auto algebraic = records::ParseFen("W:Wa1,Kc3:BKb8,d8.");
    ASSERT_TRUE(std::holds_alternative<rules::TurnPosition>(algebraic));
    const auto& p = std::get<rules::TurnPosition>(algebraic);
    EXPECT_EQ(p.toMove, records::kWhite);
    EXPECT_TRUE(p.board.IsKingAt(3, 3));
    EXPECT_FALSE(p.board.IsKingAt(1, 1));
    EXPECT_EQ(p.board.OwnerAt(2, 8), records::kBlack);
    // The input order is not kept: a1 was read first, yet c3 (22) is written before a1 (29).
    EXPECT_EQ(records::WriteFen(p, Notation::Algebraic), "W:WKc3,a1:BKb8,d8");
}

// Columns count from 1 and point at the offending part: in "W:W1:B1" the second 1 is the seventh
// character.
TEST(FenTest, BadPositionsSayWhereAndWhy) {
    const struct {
        const char* text;
        std::size_t column;
        const char* message;
    } cases[] = {
        {"", 1, "a position reads"},          {"X:W1:B2", 1, "side to move"},
        {"W:W1", 3, "two colour lists"},      {"W:W1,99:B2", 6, "bad square \"99\""},
        {"W:W1:B1", 7, "square given twice"}, {"W:W9-3:B2", 4, "bad range"},
        {"W:Q1:B2", 3, "starts with W or B"}, {"W:W1:B2:W3", 8, "more than two"},
    };
    for (const auto& c : cases) {
        const auto result = records::ParseFen(c.text);
        ASSERT_TRUE(std::holds_alternative<records::FenError>(result)) << c.text;
        const auto& error = std::get<records::FenError>(result);
        EXPECT_EQ(error.column, c.column) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos)
            << c.text << ": " << error.message;
    }
}

}  // namespace
