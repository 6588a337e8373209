#include "Perft.h"

#include <climits>

#include "rules/Bitboard.h"
#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"
#include "rules/TurnWalk.h"

namespace perft {
namespace {

using rules::Board;
using rules::Checkers;
using rules::Coords;
using rules::Players;
using rules::WalkNode;

// The counts by level, and the count below each first turn when asked for.
class Tally {
  public:
    Tally(int depth, bool divide) : depth_(depth), divide_(divide), nodes_(depth, 0) {}

    int Depth() const { return depth_; }
    uint64_t Leaves() const { return nodes_[depth_ - 1]; }
    void Add(int level, uint64_t turns) { nodes_[level - 1] += turns; }
    // Whether the turns of this level are written down one by one.
    bool Divides(int level) const { return level == 1 && divide_; }
    // The first turn's squares so far ("C3", "C3-E5", ...).
    void Extend(Coords from, Coords to) {
        if (path_.empty())
            path_ = from.Name();
        path_ += '-' + to.Name();
        lengths_.push_back(path_.size());
    }
    void Shorten() {
        lengths_.pop_back();
        path_.resize(lengths_.empty() ? 0 : lengths_.back());
    }
    void FirstTurnDone(uint64_t leavesBefore) {
        divideEntries_.push_back({path_, Leaves() - leavesBefore});
    }
    PerftResult Take() { return {std::move(nodes_), std::move(divideEntries_)}; }

  private:
    int depth_;
    bool divide_;
    std::vector<uint64_t> nodes_;
    std::vector<DivideEntry> divideEntries_;
    std::string path_;
    std::vector<std::size_t> lengths_;
};

// Played and Bulk: the static operations, as the computer and the server use them.
class StaticCounter {
  public:
    StaticCounter(Tally& tally, bool bulk, const rules::probe::Limits& limits)
        : tally_(tally), bulk_(bulk), limits_(limits) {}

    // first: the side's first steps as its winner check found them, when it ran.
    void Turns(const WalkNode& node, int level, const rules::SideMoves* first = nullptr) {
        // Turns written down one by one are played even when counted in bulk.
        if (bulk_ && level == tally_.Depth() && !tally_.Divides(level)) {
            tally_.Add(level, rules::MoveGenerator(node.board, node.toMove, limits_).CountTurns());
            return;
        }
        if (level == tally_.Depth() && !tally_.Divides(level)) {
            Leaves visitor;
            Walk(node, first, visitor);
            tally_.Add(level, visitor.turns);
            return;
        }
        Level visitor{*this, level};
        Walk(node, first, visitor);
    }

  private:
    template <typename Visitor>
    void Walk(const WalkNode& node, const rules::SideMoves* first, Visitor& visitor) {
        if (first)
            rules::WalkTurns(node, *first, limits_, visitor);
        else
            rules::WalkTurns(node, limits_, visitor);
    }

    // The last level: every turn is played and only counted, so the bookkeeping of the levels
    // above (the divide's squares, the tally's vector, the level checks) stays out of the most
    // frequent path.
    struct Leaves {
        uint64_t turns = 0;

        void Enter(const rules::Move&) {}
        void Leave() {}
        void TurnEnded(WalkNode&) { ++turns; }
    };

    struct Level {
        StaticCounter& counter;
        int level;

        void Enter(const rules::Move& move) {
            if (counter.tally_.Divides(level))
                counter.tally_.Extend(move.From(), move.To());
        }
        void Leave() {
            if (counter.tally_.Divides(level))
                counter.tally_.Shorten();
        }
        void TurnEnded(WalkNode& next) {
            Tally& tally = counter.tally_;
            const uint64_t before = tally.Leaves();
            tally.Add(level, 1);
            // Nothing is expanded below the last level, so its winner check would change no
            // count; nor before a last level counted in bulk, which finds no turns in a decided
            // game either (and perft counts no draws).
            if (level < tally.Depth() - (counter.bulk_ ? 1 : 0)) {
                rules::SideMoves first;
                const Players winner =
                    Checkers::CheckForWinner(0, next.board, next.toMove, next.mandatoryCapture,
                                             &next.between, counter.limits_, &first);
                if (winner == Players::Undefined)
                    counter.Turns(next, level + 1, &first);
            } else if (level < tally.Depth()) {
                counter.Turns(next, level + 1);
            }
            if (tally.Divides(level))
                tally.FirstTurnDone(before);
        }
    };

    Tally& tally_;
    bool bulk_;
    rules::probe::Limits limits_;
};

// Live: a match instance, its selection and its step, square by square.
class LiveCounter {
  public:
    explicit LiveCounter(Tally& tally) : tally_(tally) {}

    void Turns(const Checkers& match, int level) {
        for (const rules::TokenInfo& token : match.GetTokensValidForSelection()) {
            Checkers selected = match;
            if (selected.DoSelect(Coords{token.X, token.Y}))
                Steps(selected, level);
        }
    }

  private:
    void Steps(const Checkers& match, int level) {
        const Coords from = match.GetSelection()->Position();
        rules::bits::ForEachSquare(rules::bits::Dark, [&](uint64_t square) {
            const Coords to = rules::bits::CoordsOf(square);
            Checkers next = match;
            if (!next.DoAction(to.X, to.Y))
                return;
            const bool divides = tally_.Divides(level);
            if (divides)
                tally_.Extend(from, to);
            if (next.HasSelection()) {
                Steps(next, level);
            } else {
                const uint64_t before = tally_.Leaves();
                tally_.Add(level, 1);
                if (level < tally_.Depth() && next.GetWinner() == rules::GameEnd::Running)
                    Turns(next, level + 1);
                if (divides)
                    tally_.FirstTurnDone(before);
            }
            if (divides)
                tally_.Shorten();
        });
    }

    Tally& tally_;
};

}  // namespace

PerftResult Count(const Position& position, int depth, bool divide,
                  const rules::probe::Limits& limits, Mode mode) {
    if (depth < 1)
        return {};
    Tally tally(depth, divide);
    if (mode == Mode::Live) {
        rules::probe::Limits noDraw = limits;
        noDraw.emptyMoveLimit = INT_MAX;
        // A resumed match: it starts with the obligations of the side to move marked, and a side
        // that cannot move has no token to select.
        const Checkers match(position.toMove, position.board, false, std::nullopt, noDraw);
        LiveCounter(tally).Turns(match, 1);
        return tally.Take();
    }
    WalkNode root{position.board, position.toMove, false, {}};
    root.board.ClearMarks(Board::AllSquares);
    rules::SideMoves first;
    const Players winner = Checkers::CheckForWinner(
        0, root.board, root.toMove, root.mandatoryCapture, &root.between, limits, &first);
    if (winner == Players::Undefined)
        StaticCounter(tally, mode == Mode::Bulk, limits).Turns(root, 1, &first);
    return tally.Take();  // its counts are the one allocation a count makes
}

}  // namespace perft
