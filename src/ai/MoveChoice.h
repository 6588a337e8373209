#pragma once

#include <cstdint>
#include <functional>

#include "rules/Types.h"
#include "settings/AIConfig.h"

namespace ai {

struct TreeNode;

// A uniform whole number from low to high, both included. Injected so that a seeded or scripted
// source makes the computer's choices repeatable.
using RandomSource = std::function<int32_t(int32_t low, int32_t high)>;

// A source drawing from a Mersenne Twister with this seed.
RandomSource MakeRandomSource(uint32_t seed);
// A source seeded from the system's entropy.
RandomSource MakeRandomSource();

// The move the computer plays: the chosen child's origin and target squares.
struct AIMove {
    rules::Coords origin;
    rules::Coords target;
    bool operator==(const AIMove&) const = default;
};

// Picks one of the root's children after a search: the only child; else, when the profile
// allows it, a random child (a roll at or above FullRandomFactor) or a random one among those
// within RandomScoreDiff of the best; else the first child within 0.001 of the root's score.
// None when the root has no children or no child is within 0.001 of its score.
const TreeNode* ChooseChild(const TreeNode& root, const settings::AIConfig& profile,
                            const RandomSource& random);

}  // namespace ai
