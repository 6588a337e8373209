#pragma once

#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"

// Every complete turn of a position, played step by step through the engine's own step: what
// lists legal turns and what counts them (checkers-perft).
namespace rules {

// A position as a step leaves it: the board with its marks, the side to move, whether it must
// capture, and where a capturing king may land next.
struct WalkNode {
    Board board;
    Players toMove = Players::Player2;
    bool mandatoryCapture = false;
    CoordsList between;
};

namespace detail {

// The record of the token a step of the side starts from.
inline TokenData SelectionOf(const Board& board, const Move& m, Players side) {
    const Coords at = m.From();
    return TokenData(at.X, at.Y, side, board.RankAt(at.X, at.Y), board.StateAt(at.X, at.Y));
}

// Plain steps all end the turn: one position serves them all, set back to node's before each.
template <typename Visitor>
void WalkPlainSteps(const WalkNode& node, const SideMoves& first, MoveOffer& offer,
                    const probe::Limits& limits, Visitor& visitor) {
    const StepOptions options{.limits = limits, .quiet = true, .offeredBy = &offer};
    WalkNode next;
    for (const Move& m : first) {
        offer.move = m;
        next.board = node.board;
        next.toMove = node.toMove;
        if (!Checkers::PlayStep(next.board, SelectionOf(node.board, m, node.toMove), m.To(),
                                options)) {
            continue;  // the generator offers only steps the rules accept; the step decides
        }
        // The visitor may have marked the position it heard of last.
        next.toMove = Opponent(node.toMove);
        next.mandatoryCapture = false;
        next.between.clear();
        visitor.Enter(m);
        visitor.TurnEnded(next);
        visitor.Leave();
    }
}

// One jump of a capture sequence, and the rest of the sequence from its landing.
template <typename Visitor>
void WalkStep(const WalkNode& node, const TokenData& selection, const MoveOffer& offer,
              const probe::Limits& limits, Visitor& visitor) {
    WalkNode next = node;
    SideMoves more;
    const std::optional<StepResult> played =
        Checkers::PlayStep(next.board, selection, offer.move.To(),
                           {.limits = limits,
                            .mandatoryCapture = true,
                            .quiet = true,
                            .landings = &next.between,
                            .offeredBy = &offer,
                            .continuations = &more});
    if (!played)
        return;  // the generator offers only steps the rules accept; the step has the last word
    visitor.Enter(offer.move);
    if (const std::optional<TokenData>& goesOn = played->selection) {
        // The same token goes on, and only along its longest continuations, which the step
        // found.
        int32_t longest = 0;
        for (const Move& m : more)
            longest = std::max<int32_t>(longest, m.captures);
        MoveOffer nextOffer{PositionKey::Of(next.board), offer.rules, node.toMove, {}, true};
        for (const Move& m : more) {
            if (m.captures != longest)
                continue;
            nextOffer.move = m;
            WalkStep(next, *goesOn, nextOffer, limits, visitor);
        }
    } else {
        next.toMove = Opponent(node.toMove);
        visitor.TurnEnded(next);
    }
    visitor.Leave();
}

}  // namespace detail

// Plays every turn the side to move may start on node (its obligations already marked by the
// winner check, whose finding node.mandatoryCapture holds), token by token in board order. The
// visitor hears Enter(move) and Leave() around every step and TurnEnded(next) with the position
// after each complete turn, the new side to move set and its winner check not yet run.
// first: the side's first steps on node, as the winner check gave them.
template <typename Visitor>
void WalkTurns(const WalkNode& node, const SideMoves& first, const probe::Limits& limits,
               Visitor& visitor) {
    MoveOffer offer{
        PositionKey::Of(node.board), MoveRules::Of(limits), node.toMove, {}, node.mandatoryCapture};
    if (!node.mandatoryCapture) {
        detail::WalkPlainSteps(node, first, offer, limits, visitor);
        return;
    }
    for (const Move& m : first) {
        offer.move = m;
        detail::WalkStep(node, detail::SelectionOf(node.board, m, node.toMove), offer, limits,
                         visitor);
    }
}

// The same, finding the first steps afresh.
template <typename Visitor>
void WalkTurns(const WalkNode& node, const probe::Limits& limits, Visitor& visitor) {
    const MoveGenerator generator(node.board, node.toMove, limits);
    SideMoves first;
    if (node.mandatoryCapture)
        generator.CaptureSteps(first);
    else
        generator.PlainSteps(first);
    WalkTurns(node, first, limits, visitor);
}

}  // namespace rules
