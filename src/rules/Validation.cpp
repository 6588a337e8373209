#include <algorithm>
#include <bit>

#include "rules/BoardScan.h"
#include "rules/Checkers.h"
#include "rules/Probe.h"

namespace rules {

std::optional<OptionGrid> OptionGrid::Array(int i, int j) const {
    if (!(present_ & Bit(i, j)) || captures_[i][j] <= 1)
        return std::nullopt;
    const int32_t dx = Offsets[i][0];
    const int32_t dy = Offsets[i][1];
    // The token taken is the first one along the direction: a capture passes over no other.
    int32_t cx = x_ + dx;
    int32_t cy = y_ + dy;
    while (Board::OnBoard(cx, cy) && !field_.Occupied(cx, cy)) {
        cx += dx;
        cy += dy;
    }
    const Coords landing = Landing(i, j);
    const ValidationConfig next{
        probe::AfterJump(field_, owner_, rank_, {x_, y_}, {cx, cy}, landing), owner_, landing.X,
        landing.Y};
    const probe::Limits limits{kingRange_, menBackwards_};
    return Checkers::ValidateMoves(next, rank_, false, depth_ + 1, limits).Options;
}

ValidationResult Checkers::ValidateMove(int32_t offsetX, int32_t offsetY,
                                        const ValidationConfig& validationConfig, Promotions State,
                                        bool validate, int32_t depth, int32_t offset,
                                        int32_t offset2, const probe::Limits& limits) {
    const ValidationConfig& c = validationConfig;
    const probe::Step step = probe::Move(c.GameField, c.Owner, c.PosX, c.PosY, State, validate,
                                         offsetX, offsetY, offset, offset2, limits);
    ValidationResult result;
    result.Valid = step.valid;
    if (!step.capture)
        return result;
    result.Sources.push_back({c.PosX, c.PosY});
    result.Targets.push_back({c.PosX + offset * offsetX, c.PosY + offset * offsetY});
    result.Captures = step.captures;
    if (step.captures > 1) {
        const Coords landing{c.PosX + (offset + offset2) * offsetX,
                             c.PosY + (offset + offset2) * offsetY};
        const ValidationConfig next{probe::AfterJump(c.GameField, c.Owner, State, {c.PosX, c.PosY},
                                                     result.Targets[0], landing),
                                    c.Owner, landing.X, landing.Y};
        result.Options = ValidateMoves(next, State, false, depth + 1, limits).Options;
    }
    return result;
}

ValidationResult Checkers::ValidateMoves(const ValidationConfig& validationConfig, Promotions State,
                                         bool validate, int32_t depth,
                                         const probe::Limits& limits) {
    const ValidationConfig& c = validationConfig;
    const int32_t range = State == Promotions::King ? limits.kingRange : 1;
    ValidationResult result;
    result.Options.emplace(c, State, depth, range, !validate, limits.kingRange,
                           limits.menBackwards);
    OptionGrid& grid = *result.Options;

    const bool king = State == Promotions::King;
    // A capture step's lists are the token's square and the token it takes.
    const auto merge = [&](int32_t captures, Coords taken) {
        if (captures > result.Captures) {
            result.Captures = captures;
            result.Sources.clear();
            result.Targets.clear();
        } else if (captures < result.Captures) {
            return;
        }
        result.Sources.push_back({c.PosX, c.PosY});
        result.Targets.push_back(taken);
    };

    const uint64_t square = Board::OnBoard(c.PosX, c.PosY) ? Board::Mask(c.PosX, c.PosY) : 0;
    if (square && (!validate || !scan::CanCaptureFrom(c.GameField, square, c.Owner, king,
                                                      limits.kingRange, limits.menBackwards))) {
        // One walk per direction: the empty squares up to the first token are plain moves (a
        // man's forward only), and every landing beyond prey is a capture followed to its end.
        const probe::Walk walk(c.GameField, c.Owner, State, limits);
        probe::ForEachStep(
            square, walk,
            [&](int i, int32_t distance) {
                if (!king && probe::IsBackward(c.Owner, Offsets[i][1]))
                    return;
                grid.Put(i, distance - 1, {distance, 0});
                ++result.Valid;
            },
            [&](int i, int32_t distance, uint64_t landing, uint64_t taken) {
                const int32_t captures =
                    1 + probe::LongestFrom(landing, walk.After(square, taken, landing));
                const int bit = std::countr_zero(taken);
                merge(captures, {bit % 8 + 1, bit / 8 + 1});
                grid.Put(i, distance - 2, {captures > 1 ? 0 : distance, captures});
                ++result.Valid;
            });
        return result;
    }

    // The quick check of a token that can capture, and a square off the board, step by step.
    for (int i = 0; i < OptionGrid::Rows; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        for (int32_t j = 0; j < range; ++j) {
            const probe::Step step = probe::Move(c.GameField, c.Owner, c.PosX, c.PosY, State,
                                                 validate, dx, dy, j + 1, 1, limits);
            result.Valid += step.valid;
            if (step.captures > 0) {
                const Coords taken{c.PosX + (j + 1) * dx, c.PosY + (j + 1) * dy};
                merge(step.captures, taken);
                grid.Put(i, j, {step.captures > 1 ? 0 : j + 2, step.captures});
                if (State == Promotions::King && j != 6) {
                    for (int32_t k = 0; k + 2 < limits.kingRange - j; ++k) {
                        const probe::Step further =
                            probe::Move(c.GameField, c.Owner, c.PosX, c.PosY, State, validate, dx,
                                        dy, j + 1, k + 2, limits);
                        result.Valid += further.valid;
                        if (further.valid == 0)
                            break;
                        if (further.captures > 0)
                            merge(further.captures, taken);
                        grid.Put(i, j + k + 1,
                                 {further.captures > 1 ? 0 : j + k + 3, further.captures});
                    }
                }
                break;  // a king takes at most the first opposing token of a diagonal
            }
            if (step.valid == 0)
                break;
            grid.Put(i, j, {j + 1, 0});
        }
    }
    return result;
}

CoordsList Checkers::FilterOptions(const TokenData& Source,
                                   const std::optional<OptionGrid>& Options) {
    CoordsList landings;
    if (!Options || Source.Rank == Promotions::Normal)
        return landings;
    // Only landings from which the token's longest sequence goes on keep the capture a longest one.
    int32_t longest = 0;
    for (int i = 0; i < OptionGrid::Rows; ++i) {
        for (int j = 0; j < Options->Columns(); ++j) {
            if (const auto cell = Options->At(i, j))
                longest = std::max(longest, cell->Captures);
        }
    }
    for (int i = 0; i < OptionGrid::Rows; ++i) {
        for (int j = 0; j < Options->Columns(); ++j) {
            const auto cell = Options->At(i, j);
            if (cell && cell->HasArray() && cell->Captures == longest) {
                landings.push_back(
                    {Source.PosX + (j + 2) * Offsets[i][0], Source.PosY + (j + 2) * Offsets[i][1]});
            }
        }
    }
    return landings;
}

}  // namespace rules
