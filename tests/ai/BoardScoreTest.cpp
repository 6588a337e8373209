#include "Fixtures.h"

namespace ai::test {
namespace {

using rules::Players;

class BoardScoreTest : public AiTest {
  protected:
    // Every weight 0 but the one under test.
    static settings::AIConfig Only(double settings::AIConfig::*weight, double value) {
        settings::AIConfig profile{0, 0, 0, 0, 0, 0, 0};
        profile.*weight = value;
        return profile;
    }
    static double Score(Pieces pieces, const settings::AIConfig& profile, int32_t killers = 0) {
        return AIController::CalculateBoardScore(BoardOf(pieces), Players::Player1, killers,
                                                 profile);
    }
};

TEST_F(BoardScoreTest, NoOwnPieceLeftScoresOne) {
    EXPECT_EQ(Score({{"C3", 'm'}, {"E5", 'k'}}, settings::AIConfig{}), 1.0);
    // Weights summing below zero give 1.0 as well, never zero or less.
    settings::AIConfig harsh = Only(&settings::AIConfig::MAN, 1.0);
    harsh.LOST = -10.0;
    EXPECT_EQ(Score({{"D4", 'M'}, {"C3", 'm'}}, harsh), 1.0);
}

TEST_F(BoardScoreTest, CentreBlockOnlyUnderTheBrazilianRules) {
    settings::AIConfig profile = Only(&settings::AIConfig::MIDDLE, 100.0);
    profile.MIDDLE_OUTER = 2.0;
    // D4 is in the centre block; E1 and D8 are on the centre lines outside it.
    EXPECT_EQ(Score({{"D4", 'M'}}, profile), 100.0);
    EXPECT_EQ(Score({{"E1", 'M'}, {"D8", 'M'}}, profile), 4.0);
    UseRules(rules::RuleSet::English);
    EXPECT_EQ(Score({{"D4", 'M'}, {"E5", 'K'}, {"D6", 'M'}}, profile), 6.0);
}

TEST_F(BoardScoreTest, Weights) {
    // Threat cases count material too (10 a man), so that the loss shows above the floor.
    settings::AIConfig threat = Only(&settings::AIConfig::MAN, 10.0);
    threat.LOST = -3.0;
    struct Case {
        const char* what;
        Pieces pieces;
        settings::AIConfig profile;
        int32_t killers;
        double expected;
    };
    const Case cases[] = {
        {"kings",
         {{"B6", 'M'}, {"D6", 'K'}, {"C3", 'm'}},
         Only(&settings::AIConfig::KING, 5.0),
         0,
         5.0},
        {"edge line x = 8",
         {{"H4", 'M'}, {"A5", 'M'}},
         Only(&settings::AIConfig::BACKROW, 5.0),
         0,
         5.0},
        {"covered on three sides",
         {{"H4", 'M'}, {"G5", 'M'}, {"G3", 'M'}},
         Only(&settings::AIConfig::PROTECTED, 5.0),
         0,
         5.0},
        {"adjacent opponent, open square behind", {{"D4", 'M'}, {"C3", 'm'}}, threat, 0, 7.0},
        {"distant man is no threat", {{"D4", 'M'}, {"B2", 'm'}}, threat, 0, 10.0},
        {"distant king over open squares", {{"D4", 'M'}, {"B2", 'k'}}, threat, 0, 7.0},
        {"occupied square behind", {{"D4", 'M'}, {"C3", 'm'}, {"E5", 'M'}}, threat, 0, 20.0},
        {"capture marks replace the threat count", {{"D4", 'M'}, {"C3", 'm'}}, threat, 2, 4.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Score(c.pieces, c.profile, c.killers), c.expected);
    }
}

TEST_F(BoardScoreTest, BackRowCountsEachSidesOwnEdge) {
    // Material counts too, so that a missing back-row bonus shows above the floor.
    settings::AIConfig profile = Only(&settings::AIConfig::MAN, 10.0);
    profile.BACKROW = 5.0;
    struct Case {
        const char* what;
        Pieces pieces;
        Players side;
        double expected;
    };
    // Player1's edge is x = 8, Player2's x = 1; in each position only one side stands on its
    // own.
    const Case cases[] = {
        {"Player1 on its edge", {{"H4", 'M'}, {"H6", 'm'}}, Players::Player1, 15.0},
        {"Player2 on Player1's edge", {{"H4", 'M'}, {"H6", 'm'}}, Players::Player2, 10.0},
        {"Player2 on its edge", {{"A3", 'M'}, {"A5", 'm'}}, Players::Player2, 15.0},
        {"Player1 on Player2's edge", {{"A3", 'M'}, {"A5", 'm'}}, Players::Player1, 10.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AIController::CalculateBoardScore(BoardOf(c.pieces), c.side, 0, profile),
                  c.expected);
    }
}

}  // namespace
}  // namespace ai::test
