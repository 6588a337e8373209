#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/Board.h"
#include "rules/CoordsList.h"
#include "rules/Types.h"

namespace ai {

// What a node needs to be expanded: the king-capture landings carried from one capture step to
// the next, and the token that must go on capturing (both -1 when none).
struct CalcData {
    rules::CoordsList Between;
    int32_t selectionX = -1;
    int32_t selectionY = -1;

    bool HasSelection() const { return selectionX != -1 && selectionY != -1; }
};

// The position reached by the move that leads to a node. Kept small because a deep search holds
// millions of them: squares are bytes, and the board and work data live on the heap only while
// some search can still need them.
//
// A horizon node (scored at creation and handing the turn over) stores no board and no work data:
// both are rebuilt from its parent by replaying its move when a later search expands it
// (`HasPosition` tells whether that is needed). An end node never has either.
struct TreeData {
    double miniMax = 0.0;
    std::unique_ptr<rules::Board> board;
    // Present until the node is expanded.
    std::unique_ptr<CalcData> Data;
    rules::Players active = rules::Players::Undefined;
    int8_t originX = 0;
    int8_t originY = 0;
    int8_t targetX = 0;
    int8_t targetY = 0;
    bool end = false;
    bool MandatoryCapture = false;

    bool HasPosition() const { return board != nullptr; }
};

struct TreeNode {
    // In generation order, which is the tie-break order of the move choice.
    std::vector<TreeNode> Children;
    TreeData Data;

    bool IsEmpty() const { return Children.empty(); }
};

// How much a tree holds: its nodes and the bytes they occupy on the heap (children arrays at
// their capacity, boards and work data), the root's own object included.
struct TreeStats {
    std::size_t nodes = 0;
    std::size_t bytes = 0;
};

struct NodeTree {
    // A new tree: one root with empty data.
    TreeNode Root;

    TreeStats Stats() const;
};

}  // namespace ai
