/*
 * Supplies random sources and uses one to pick a child of a searched root. ChooseChild tries the
 * random choices first and falls back to the child that matches the root's score. Its result
 * points into the root's children, so it is valid only while that tree is unchanged.
 */
#include "ai/MoveChoice.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "ai/TreeNode.h"

namespace ai {

RandomSource MakeRandomSource(uint32_t seed) {
    // Copies of the returned function share this engine, so they continue one sequence instead of
    // each repeating it from the seed.
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(*engine);
    };
}

RandomSource MakeRandomSource() {
    return MakeRandomSource(std::random_device{}());
}

const TreeNode* ChooseChild(const TreeNode& root, const settings::AIConfig& profile,
                            const RandomSource& random) {
    const std::vector<TreeNode>& children = root.Children;
    if (children.empty())
        return nullptr;
    if (children.size() == 1)
        return &children.front();

    const double best = root.Data.miniMax;
    const auto pick = [&random](std::size_t count) {
        const int32_t last = static_cast<int32_t>(count) - 1;
        return static_cast<std::size_t>(std::clamp(random(0, last), 0, last));
    };
    if (profile.EnableRandomChoices && random) {
        // The roll at or above the factor picks any child: a factor of 20 does so 80 times in
        // 100, not 20.
        if (profile.FullRandomFactor > 0.0f &&
            profile.FullRandomFactor <= static_cast<float>(random(0, 99))) {
            return &children[pick(children.size())];
        }
        if (profile.RandomScoreDiff > 0.0f) {
            std::vector<const TreeNode*> near;
            for (const TreeNode& child : children) {
                // With a best of 1.5 and a difference of 0.5, scores from 1.0 to 2.0 qualify.
                if (std::abs(child.Data.miniMax - best) <= profile.RandomScoreDiff)
                    near.push_back(&child);
            }
            // A single candidate needs no draw. With none, control falls through to the score
            // match below.
            if (near.size() == 1)
                return near.front();
            if (near.size() > 1)
                return near[pick(near.size())];
        }
    }
    for (const TreeNode& child : children) {
        if (std::abs(child.Data.miniMax - best) <= 0.001)
            return &child;
    }
    return nullptr;
}

}  // namespace ai
