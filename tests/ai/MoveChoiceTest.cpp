/*
 * Checks how ChooseChild turns a scored root into one child: the first near-best one when
 * randomness is off, otherwise possibly one drawn from a score band or from all children. The
 * roots are built by hand, so no search runs. ScriptedRandom supplies the draws and records their
 * ranges, which lets the tests check the picked index as well as the draws that led to it.
 */
#include "Fixtures.h"

namespace ai::test {
namespace {

// A root scored by hand: its score is the best of the children's, as after a search.
TreeNode RootWith(std::initializer_list<double> scores) {
    TreeNode root;
    int8_t x = 1;
    for (double score : scores) {
        TreeData& data = root.Children.emplace_back().Data;
        data.miniMax = score;
        // Gives each child a different origin, numbered from 1, so that no two stand for the same
        // move.
        data.originX = x++;
        root.Data.miniMax = std::max(root.Data.miniMax, score);
    }
    return root;
}

std::ptrdiff_t IndexOf(const TreeNode& root, const TreeNode* child) {
    // The subtraction is valid only for a pointer into this root's own Children; null maps to -1,
    // which no child can have.
    return child ? child - root.Children.data() : -1;
}

settings::AIConfig RandomProfile(float fullRandomFactor, float randomScoreDiff) {
    settings::AIConfig profile;
    profile.EnableRandomChoices = true;
    profile.FullRandomFactor = fullRandomFactor;
    profile.RandomScoreDiff = randomScoreDiff;
    return profile;
}

TEST(MoveChoiceTest, WithoutRandomnessTheFirstBestChildIsTaken) {
    // The best score, 9.0005, is at index 2, but index 1 is only 0.0005 below it and comes first.
    const TreeNode root = RootWith({3.0, 9.0, 9.0005, 9.0});
    // An empty script makes any draw a failure.
    ScriptedRandom random({});
    // The first child within 0.001 of the best in generation order, not the best itself.
    EXPECT_EQ(IndexOf(root, ChooseChild(root, settings::AIConfig{}, random.Source())), 1);
    EXPECT_TRUE(random.asked.empty());
    EXPECT_EQ(ChooseChild(TreeNode{}, settings::AIConfig{}, random.Source()), nullptr);
}

TEST(MoveChoiceTest, RandomBands) {
    struct Case {
        const char* what;
        settings::AIConfig profile;
        std::deque<int32_t> script;
        std::ptrdiff_t expected;
        // The ranges in order: first the roll from 0 to 99, if there is one, then the index among
        // the candidates.
        std::vector<std::pair<int32_t, int32_t>> asked;
    };
    // Scores 10, 1, 9, 8.5, 9.8: with a band of 2.5 the near-best children are 0, 2, 3 and 4.
    const Case cases[] = {
        {"a roll at the factor picks any child",
         RandomProfile(20, 2.5),
         {20, 1},
         1,
         {{0, 99}, {0, 4}}},
        {"a roll of 99 picks any child", RandomProfile(20, 2.5), {99, 3}, 3, {{0, 99}, {0, 4}}},
        {"a roll below the factor picks within the band",
         RandomProfile(20, 2.5),
         {19, 3},
         4,
         {{0, 99}, {0, 3}}},
        {"no roll with a factor of 0", RandomProfile(0, 2.5), {1}, 2, {{0, 3}}},
        {"a single near-best child is taken without a draw",
         RandomProfile(20, 0.1),
         {0},
         0,
         {{0, 99}}},
        {"no band: the first best child", RandomProfile(20, 0), {5}, 0, {{0, 99}}},
    };
    // With a band of 2.5 the cutoff is 7.5. A roll of 19 is below the factor 20, so draw 3 takes
    // the fourth near-best child, index 4. A roll of 20 opens all five children, so draw 1 is
    // index 1. With a band of 0.1 the cutoff is 9.9, and 9.8 falls out.
    const TreeNode root = RootWith({10.0, 1.0, 9.0, 8.5, 9.8});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRandom random(c.script);
        EXPECT_EQ(IndexOf(root, ChooseChild(root, c.profile, random.Source())), c.expected);
        EXPECT_EQ(random.asked, c.asked);
    }
}

TEST(MoveChoiceTest, SingleChildIsTakenWithoutARoll) {
    const TreeNode root = RootWith({4.0});
    ScriptedRandom random({});
    EXPECT_EQ(IndexOf(root, ChooseChild(root, RandomProfile(20, 2.5), random.Source())), 0);
    EXPECT_TRUE(random.asked.empty());
}

TEST(MoveChoiceTest, SeededSourceRepeats) {
    const TreeNode root = RootWith({10.0, 1.0, 9.0, 8.5, 10.0});
    const RandomSource a = MakeRandomSource(7);
    const RandomSource b = MakeRandomSource(7);
    // Repeated rounds show that both sources stay in step, not just that their first draws agree.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(ChooseChild(root, RandomProfile(20, 2.5), a),
                  ChooseChild(root, RandomProfile(20, 2.5), b));
    }
}

}  // namespace
}  // namespace ai::test
