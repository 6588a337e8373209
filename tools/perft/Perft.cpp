#include "Perft.h"

#include <bit>

#include "rules/BoardScan.h"
#include "rules/Checkers.h"

namespace perft {
namespace {

using rules::Board;
using rules::Checkers;
using rules::Coords;
using rules::CoordsList;
using rules::OptionGrid;
using rules::Players;
using rules::Specials;
using rules::StepOptions;
using rules::TokenData;

struct Node {
    Board board;
    Players toMove = Players::Player2;
    bool mandatoryCapture = false;
    CoordsList between;
};

class Counter {
  public:
    Counter(int depth, bool divide, const rules::probe::Limits& limits)
        : depth_(depth), divide_(divide), limits_(limits), nodes_(depth, 0) {}

    void Turns(const Node& node, int level) {
        const Board& board = node.board;
        // A token without any step has an empty option grid: skipping it changes nothing.
        const uint64_t own =
            board.Of(node.toMove) &
            (node.mandatoryCapture ? board.SourceMarks() : rules::scan::Movers(board, node.toMove));
        rules::scan::ForEachSquare(own, [&](int32_t x, int32_t y) {
            if (level == 1 && divide_)
                path_ = Coords{x, y}.Name();
            Steps(node, *board.At(x, y), level);
        });
    }

    std::vector<uint64_t>& Nodes() { return nodes_; }
    std::vector<DivideEntry>& Divide() { return divideEntries_; }

  private:
    // Every step of the selected token from this position; a step that keeps capturing goes on.
    void Steps(const Node& node, const TokenData& selection, int level) {
        const auto result =
            Checkers::ValidateMoves({node.board, selection.Owner, selection.PosX, selection.PosY},
                                    selection.Rank, false, 0, limits_);
        const OptionGrid& grid = *result.Options;
        for (uint32_t cells = grid.Present(); cells; cells &= cells - 1) {
            const int cell = std::countr_zero(cells);
            const int i = cell / OptionGrid::MaxColumns;
            const int j = cell % OptionGrid::MaxColumns;
            const Coords landing = grid.Landing(i, j);
            Node next = node;
            const auto played = Checkers::PlayStep(next.board, selection, landing,
                                                   {.limits = limits_,
                                                    .mandatoryCapture = node.mandatoryCapture,
                                                    .quiet = true,
                                                    .landings = &next.between,
                                                    .offeredBy = &grid});
            if (!played)
                continue;
            const bool recordPath = level == 1 && divide_;
            const std::size_t pathLength = path_.size();
            if (recordPath)
                path_ += '-' + landing.Name();
            if (played->selection) {
                Steps(next, *played->selection, level);
            } else {
                const uint64_t before = nodes_[depth_ - 1];
                ++nodes_[level - 1];
                // Nothing is expanded below the last level, so its winner check would
                // change no count.
                if (level < depth_) {
                    next.toMove = rules::Opponent(node.toMove);
                    const Players winner = Checkers::CheckForWinner(
                        0, next.board, next.toMove, next.mandatoryCapture, &next.between, limits_);
                    if (winner == Players::Undefined)
                        Turns(next, level + 1);
                }
                if (level == 1 && divide_) {
                    divideEntries_.push_back({path_, nodes_[depth_ - 1] - before});
                }
            }
            if (recordPath)
                path_.resize(pathLength);
        }
    }

    int depth_;
    bool divide_;
    rules::probe::Limits limits_;
    std::vector<uint64_t> nodes_;
    std::vector<DivideEntry> divideEntries_;
    std::string path_;
};

}  // namespace

PerftResult Count(const Position& position, int depth, bool divide,
                  const rules::probe::Limits& limits) {
    PerftResult result;
    result.nodes.assign(depth, 0);
    if (depth < 1)
        return result;
    Node root{position.board, position.toMove, false, {}};
    root.board.ClearMarks(Board::AllSquares);
    const Players winner = Checkers::CheckForWinner(0, root.board, root.toMove,
                                                    root.mandatoryCapture, &root.between, limits);
    if (winner != Players::Undefined)
        return result;
    Counter counter(depth, divide, limits);
    counter.Turns(root, 1);
    result.nodes = std::move(counter.Nodes());
    result.divide = std::move(counter.Divide());
    return result;
}

}  // namespace perft
