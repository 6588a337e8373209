/*
 * Checks the text form of a turn, where sources and targets are two parallel lists of x/y squares
 * that are paired up into steps and refused as a whole when anything is malformed, and the
 * mirroring of squares for the opponent.
 */
#include <gtest/gtest.h>

#include "rules/MoveText.h"

namespace rules {
namespace {

TEST(MoveTextTest, AWellFormedTurnReadsStepByStep) {
    const auto turn = ParseTurn("2/2;4/4", "4/4;6/6");
    ASSERT_TRUE(turn);
    EXPECT_EQ(*turn, (std::vector<TurnStep>{{{2, 2}, {4, 4}}, {{4, 4}, {6, 6}}}));
    EXPECT_EQ(ParseSquareText("8/1"), (Coords{8, 1}));
}

TEST(MoveTextTest, TheOpponentsSquaresAreTheBoardTurnedRound) {
    // Each coordinate becomes 9 minus itself, so 3 turns into 6 and 1/8 into 8/1.
    EXPECT_EQ(Mirror({3, 3}), (Coords{6, 6}));
    EXPECT_EQ(Mirror({4, 4}), (Coords{5, 5}));
    EXPECT_EQ(Mirror({1, 8}), (Coords{8, 1}));
}

TEST(MoveTextTest, AnythingButExactSquaresOfOneToEightIsRefused) {
    const std::string thirteen = "1/1;1/1;1/1;1/1;1/1;1/1;1/1;1/1;1/1;1/1;1/1;1/1;1/1";
    struct Case {
        std::string source, target;
    };
    const Case bad[] = {
        {"", ""},        {"3/3", ""},      {"3/3;", "4/4;"},     {";3/3", ";4/4"},
        {"9/1", "8/2"},  {"0/1", "1/2"},   {"0/0", "0/0"},       {"3-3", "4-4"},
        {"33", "44"},    {"3/3/", "4/4/"}, {" 3/3", "4/4"},      {"3/33", "4/4"},
        {"a/b", "4/4"},  {"3/3 ", "4/4"},  {"3/3;4/4", "5/5"},   {"3/3", "4/4;5/5"},
        {"+3/3", "4/4"}, {"３/3", "4/4"},  {thirteen, thirteen}, {"3/3;;4/4", "4/4;;5/5"},
    };
    for (const Case& c : bad)
        EXPECT_FALSE(ParseTurn(c.source, c.target)) << c.source << " -> " << c.target;
    // Dropping the first four characters, "1/1;", leaves twelve squares, the longest list accepted
    // here. Steps from 1/1 to 1/1 pass because the parser does not judge whether a move is legal.
    const std::string twelve = thirteen.substr(4);
    EXPECT_TRUE(ParseTurn(twelve, twelve));
}

}  // namespace
}  // namespace rules
