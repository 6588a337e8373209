#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "ai/MoveChoice.h"
#include "ai/TreeNode.h"
#include "rules/Checkers.h"
#include "settings/AIConfig.h"
#include "settings/Storage.h"

namespace ai {

// The computer opponent: a move tree expanded full width to a fixed depth (capture sequences are
// always followed to their end), every horizon position scored from Player1's view, the largest
// score carried up through every level, and one of the root's children chosen. The tree follows
// the applied moves so the next search reuses what lies below them.
//
// Threads: PrepareRoot, MoveTreeForward and Reset run on the main thread. Calculate and the move
// choice may run on a worker, which then owns the controller: it reads only the tree and the
// profile copied by PrepareRoot, never the live match.
class AIController {
  public:
    // The profile of the running match; the session sets it at match start.
    static inline settings::AIConfig ActiveConfig;

    AIController() = default;

    // The profile for a match's difficulty value: AIProfiles at ProfileIndexEasy, ...Normal or
    // ...Hard when the value is difficultyEasy, ...Normal or ...Hard, else element 0. An index
    // outside the table is reported and element 0 is used.
    static settings::AIConfig ProfileForDifficulty(int32_t difficultyValue,
                                                   const settings::Storage& storage);

    // Before every search, on the main thread: fills an unexpanded root from the live match and
    // copies ActiveConfig for the search. A root with children is searched on from where it
    // stands, unless it no longer shows the live position (then the tree starts afresh).
    void PrepareRoot(const rules::Checkers& match);

    // Expands the tree from the root to MaxDepth and scores it with the profile copy.
    void Calculate(int32_t MaxDepth, std::stop_token CancelToken);
    // The move to play after Calculate, as ChooseChild picks it; none without a child to play.
    std::optional<AIMove> ChooseMove(const RandomSource& random) const;
    // The same without any randomness: the only child, or the first one within 0.001 of the best.
    std::optional<AIMove> ChooseBestMove() const;

    // After every applied step: the child with this move becomes the root; without one the root
    // stays.
    void MoveTreeForward(int32_t XSelection, int32_t YSelection, int32_t XTarget, int32_t YTarget);
    NodeTree& GetMoveTree() { return MoveTree; }
    const NodeTree& GetMoveTree() const { return MoveTree; }
    const settings::AIConfig& Profile() const { return profile_; }
    void Reset() { MoveTree = NodeTree(); }

    // The search steps, on any node. The profile defaults to ActiveConfig for callers outside a
    // search; a search passes its own copy.
    static void CalculateDepth(TreeNode& Node, int32_t MaxDepth, int32_t CurrentDepth,
                               const std::stop_token& Token,
                               const settings::AIConfig& profile = ActiveConfig);
    static void CalculateNode(TreeNode& Target, bool LastNode,
                              const settings::AIConfig& profile = ActiveConfig);
    static bool CalculateToken(const rules::TokenData& Token, const CalcData& Data,
                               TreeNode& Target, bool LastNode,
                               const settings::AIConfig& profile = ActiveConfig);
    static void CalculateMove(int32_t TargetX, int32_t TargetY, const rules::TokenData& Token,
                              const CalcData& Data, TreeNode& Parent, bool LastNode,
                              const settings::AIConfig& profile = ActiveConfig);
    // Player1's weighted material and placement; never below 1.0.
    static double CalculateBoardScore(const rules::Board& BoardData, rules::Players TargetPlayer,
                                      int32_t NextKillerTargetsCount,
                                      const settings::AIConfig& profile = ActiveConfig);

    // Gives a child that keeps no position of its own its board and work data again by replaying
    // its move on the parent's board. False (and logged) when that fails.
    static bool RebuildPosition(TreeNode& child, const TreeNode& parent);

    NodeTree MoveTree;

  private:
    settings::AIConfig profile_ = ActiveConfig;
};

}  // namespace ai
