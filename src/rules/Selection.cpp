/*
 * Here a player's choice of token is checked, and the squares to show for it are worked out.
 * DoSelect accepts or refuses a token, and the member version keeps an accepted one in
 * ActiveSelection. GetTokensValidForSelection lists the tokens that may be chosen.
 * GetTargetsValidForNextMove turns a validation result into board squares, using IterateCapture
 * for captures, and AddToken merges squares that several paths share.
 */
#include <algorithm>

#include "engine/Log.h"
#include "rules/Bitboard.h"
#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"

namespace rules {

using engine::Log;

// The tests run in order and the first failure decides the logged reason; Virtual keeps refusals
// and success out of the log.
std::optional<TokenData> Checkers::DoSelect(Coords targetPosition, const Board& gameField,
                                            bool MandatoryCapture, Players ActivePlayer,
                                            bool Virtual, bool /*validate*/,
                                            const probe::Limits& limits) {
    const auto token = GetTokenData(targetPosition, gameField);
    if (!token) {
        if (!Virtual)
            Log::Info("INVALID selection - outside of game field");
        return std::nullopt;
    }
    if (token->Owner == Players::None) {
        if (!Virtual)
            Log::Info("INVALID select - none is not a valid player");
        return std::nullopt;
    }
    if (token->Owner != ActivePlayer) {
        if (!Virtual)
            Log::Info("INVALID select - this player is not active");
        return std::nullopt;
    }
    if (MandatoryCapture && token->State != Specials::Source) {
        if (!Virtual)
            Log::Info("INVALID select - forced to other target");
        return std::nullopt;
    }
    // Quick or full, the validation finds a step exactly when the token has one.
    const uint64_t square = Board::Mask(token->PosX, token->PosY);
    if (!MoveGenerator(gameField, token->Owner, limits).CanStep(square)) {
        if (!Virtual)
            Log::Info("INVALID select - no move possible");
        return std::nullopt;
    }
    if (!Virtual)
        Log::Info("target selected");
    return token->clone();
}

bool Checkers::DoSelect(const BoardToken& token) {
    return DoSelect(Coords{token.PosX, token.PosY});
}

bool Checkers::DoSelect(Coords position) {
    const auto selected =
        DoSelect(position, GameField, MandatoryCapture, ActivePlayer, false, false, RuleLimits);
    if (!selected)
        return false;
    // A refused choice returns earlier, so the previous selection stays.
    ActiveSelection = selected;
    return true;
}

std::vector<TokenInfo> Checkers::GetTokensValidForSelection() const {
    std::vector<TokenInfo> tokens;
    uint64_t selectable = 0;
    if (MandatoryCapture) {
        // The marks already name the tokens bound to capture, so no moves are generated.
        selectable = GameField.Tokens() & GameField.SourceMarks();
    } else {
        const MoveGenerator generator(GameField, ActivePlayer, RuleLimits);
        selectable = GameField.Of(ActivePlayer) & (generator.Movers() | generator.Capturers());
    }
    bits::ForEachSquare(selectable, [&](uint64_t square) {
        tokens.push_back({bits::XOf(square), bits::YOf(square)});
    });
    return tokens;
}

std::vector<TokenInfo> Checkers::GetTargetsValidForNextMove(const BoardToken& token) const {
    std::vector<TokenInfo> moves;
    const ValidationConfig config{GameField, token.Owner, token.PosX, token.PosY};
    const ValidationResult result = ValidateMoves(config, token.State, false, 0, RuleLimits);
    const bool king = token.State == Promotions::King;
    if (result.Captures == 0) {
        const OptionGrid& grid = *result.Options;
        for (int i = 0; i < OptionGrid::Rows; ++i) {
            for (int j = 0; j < grid.Columns(); ++j) {
                const auto cell = grid.At(i, j);
                if (cell && cell->Value != 0) {
                    // Column 0 of the grid is the adjacent square for a plain move, hence j + 1;
                    // for a capture the same column means a landing two squares away.
                    AddToken(moves, token.PosX + (j + 1) * Offsets[i][0],
                             token.PosY + (j + 1) * Offsets[i][1], true, false, false);
                }
            }
        }
    } else {
        IterateCapture(moves, 1, result.Captures, *result.Options, token.PosX, token.PosY, king,
                       token.Owner);
    }
    // A king's circular path can come back to where it started.
    const auto own = std::find_if(moves.begin(), moves.end(), [&](const TokenInfo& t) {
        return t.X == token.PosX && t.Y == token.PosY;
    });
    // AddToken keeps one entry per square, so erasing a single match is enough.
    if (own != moves.end())
        moves.erase(own);
    return moves;
}

// Walks the nested option grids, one level per jump, and adds the squares of paths that reach
// maxDepth. It returns whether this level added any, so a branch that falls short leaves nothing
// behind.
bool Checkers::IterateCapture(std::vector<TokenInfo>& moves, int32_t depth, int32_t maxDepth,
                              const OptionGrid& paths, int32_t X, int32_t Y, bool IsKing,
                              Players Owner) const {
    const int32_t kingRange = RuleLimits.kingRange;
    const int32_t range = IsKing ? kingRange : 1;
    const bool deepest = depth == maxDepth;
    const bool multi = depth != 1;
    // Both the landing of the first jump and the end of the whole sequence count as last; landings
    // in between do not.
    const bool last = depth == 1 || deepest;
    const bool simple = deepest || !IsKing;
    bool added = false;

    for (int i = 0; i < OptionGrid::Rows; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        int32_t previous = -1;
        for (int32_t j = 0; j < range && j < paths.Columns(); ++j) {
            const auto cell = paths.At(i, j);
            if (!cell)
                break;
            // A cell with no nested grid counts only at the deepest level, and only when its value
            // equals its landing distance, such as 2 in column 0.
            if (!cell->HasArray() && !(deepest && cell->Value == j + 2))
                continue;
            if (!deepest) {
                // The recursion comes before this jump's own squares are added, so later jumps
                // enter the list first.
                const auto next = paths.Array(i, j);
                if (!next || !IterateCapture(moves, depth + 1, maxDepth, *next, X + (j + 2) * dx,
                                             Y + (j + 2) * dy, IsKing, Owner)) {
                    continue;
                }
            }
            int32_t m = -1;
            if (simple) {
                // The square just before the landing is entered as the captured one. For a king
                // with prey at distance 2 and landings at 3 and 4, the second landing offers 3 as
                // a capture, but AddToken's weights keep 3 a landing and 2 the capture.
                m = j;
            } else if (previous >= 0) {
                // A further landing in the same direction jumps the same token, so the count of
                // squares before it is reused.
                m = previous;
            } else {
                // Looks for the first occupied square on the way: with an opposing token at
                // distance 3, m becomes 2, the number of empty squares before it.
                for (int32_t k = 1; k < kingRange; ++k) {
                    const int32_t wx = X + k * dx;
                    const int32_t wy = Y + k * dy;
                    if (!Board::OnBoard(wx, wy))
                        break;
                    if (!GameField.Occupied(wx, wy))
                        continue;
                    m = GameField.OwnerAt(wx, wy) != Owner ? k - 1 : -1;
                    break;
                }
            }
            for (int32_t d = 1; d <= m; ++d)
                AddToken(moves, X + d * dx, Y + d * dy, false, false, multi);
            AddToken(moves, X + (m + 1) * dx, Y + (m + 1) * dy, false, true, multi);
            if (simple) {
                AddToken(moves, X + (m + 2) * dx, Y + (m + 2) * dy, last, false, multi);
            } else {
                // The squares between the captured token and the landing: with m = 2 and j = 4 the
                // capture is at 3, these are 4 and 5, and the landing is 6.
                for (int32_t d = m + 2; d <= j + 1; ++d) {
                    AddToken(moves, X + d * dx, Y + d * dy, false, false, multi);
                }
                AddToken(moves, X + (j + 2) * dx, Y + (j + 2) * dy, last, false, multi);
            }
            previous = m;
            added = true;
        }
    }
    return added;
}

void Checkers::AddToken(std::vector<TokenInfo>& moves, int32_t X, int32_t Y, bool Last,
                        bool Capture, bool MultiCapture) {
    // Any square of the first jump weighs at least 3 and so outranks a later jump's landing, which
    // weighs at most 2. Within one jump a last landing beats a captured token, which beats a
    // square passed over.
    const auto weight = [](bool last, bool capture, bool multi) {
        return (multi ? 0 : 3) + (last ? 2 : 0) + (capture ? 1 : 0);
    };
    for (TokenInfo& entry : moves) {
        if (entry.X != X || entry.Y != Y)
            continue;
        // On equal weight the newer flags replace the old ones; a lighter entry changes nothing.
        if (weight(Last, Capture, MultiCapture) >=
            weight(entry.isLast, entry.isCaptureToken, entry.isMultiCapture)) {
            entry.isLast = Last;
            entry.isCaptureToken = Capture;
            entry.isMultiCapture = MultiCapture;
        }
        return;
    }
    if (X < 1 || Y < 1) {
        Log::Error("INVALID TOKEN GENERATED");
        return;
    }
    moves.push_back({X, Y, Capture, Last, MultiCapture});
}

}  // namespace rules
