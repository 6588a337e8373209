#include <algorithm>

#include "rules/Checkers.h"
#include "rules/RuleSet.h"

namespace rules {
namespace {

// A man's step is backward unless it goes one row towards the far side of its owner.
bool IsBackward(Players owner, int32_t dy) {
    return owner == Players::Player1 ? dy != -1 : dy != 1;
}

void Merge(ValidationResult& total, const ValidationResult& step) {
    if (step.Captures > total.Captures) {
        total.Captures = step.Captures;
        total.Sources = step.Sources;
        total.Targets = step.Targets;
    } else if (step.Captures == total.Captures) {
        total.Sources.append(step.Sources);
        total.Targets.append(step.Targets);
    }
}

}  // namespace

Coords OptionGrid::Landing(int i, int j) const {
    const Cell& c = cells_[i][j];
    const int32_t distance = c.value != 0 ? c.value : j + 2;
    return {x_ + distance * Offsets[i][0], y_ + distance * Offsets[i][1]};
}

std::optional<OptionGrid> OptionGrid::Array(int i, int j) const {
    const Cell& c = cells_[i][j];
    if (!c.present || c.captures <= 1)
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
    ValidationConfig next{field_, owner_, landing.X, landing.Y};
    next.GameField.Remove(x_, y_);
    next.GameField.Set({landing.X, landing.Y, owner_, rank_, Specials::None});
    next.GameField.SetState(cx, cy, Specials::Used);
    return Checkers::ValidateMoves(next, rank_, false, depth_ + 1).Options;
}

ValidationResult Checkers::ValidateMove(int32_t offsetX, int32_t offsetY,
                                        const ValidationConfig& validationConfig, Promotions State,
                                        bool validate, int32_t depth, int32_t offset,
                                        int32_t offset2) {
    ValidationResult result;
    const Board& field = validationConfig.GameField;
    const int32_t px = validationConfig.PosX;
    const int32_t py = validationConfig.PosY;
    const int32_t sx = px + offset * offsetX;
    const int32_t sy = py + offset * offsetY;
    if (!Board::OnBoard(sx, sy))
        return result;

    const bool man = State == Promotions::Normal;
    const bool backward = IsBackward(validationConfig.Owner, offsetY);
    if (!field.Occupied(sx, sy)) {
        if (man && backward)
            return result;
        result.Valid = 1;
        return result;
    }
    if (field.OwnerAt(sx, sy) == validationConfig.Owner ||
        field.StateAt(sx, sy) == Specials::Used) {
        return result;
    }
    const int32_t lx = px + (offset + offset2) * offsetX;
    const int32_t ly = py + (offset + offset2) * offsetY;
    if (!Board::OnBoard(lx, ly) || field.Occupied(lx, ly))
        return result;
    if (man && backward && !RulesData::Instance().CanManCaptureBackwards())
        return result;
    for (int32_t d = offset + 1; d < offset + offset2; ++d) {
        if (field.Occupied(px + d * offsetX, py + d * offsetY))
            return result;
    }

    result.Sources.push_back({px, py});
    result.Targets.push_back({sx, sy});
    result.Valid = 1;
    if (validate)
        return result;

    ValidationConfig next{field, validationConfig.Owner, lx, ly};
    next.GameField.Remove(px, py);
    next.GameField.Set({lx, ly, validationConfig.Owner, State, Specials::None});
    next.GameField.SetState(sx, sy, Specials::Used);
    ValidationResult continuation = ValidateMoves(next, State, false, depth + 1);
    result.Captures = continuation.Captures + 1;
    if (continuation.Captures > 0)
        result.Options = std::move(continuation.Options);
    return result;
}

ValidationResult Checkers::ValidateMoves(const ValidationConfig& validationConfig, Promotions State,
                                         bool validate, int32_t depth) {
    const int32_t kingRange = RulesData::Instance().GetMaximumKingJumpsForActiveRuleSet();
    const int32_t range = State == Promotions::King ? kingRange : 1;
    ValidationResult result;
    result.Options.emplace(validationConfig, State, depth, range);
    OptionGrid& grid = *result.Options;

    for (int i = 0; i < OptionGrid::Rows; ++i) {
        const int32_t dx = Offsets[i][0];
        const int32_t dy = Offsets[i][1];
        for (int32_t j = 0; j < range; ++j) {
            const ValidationResult step =
                ValidateMove(dx, dy, validationConfig, State, validate, depth, j + 1, 1);
            result.Valid += step.Valid;
            if (step.Captures > 0) {
                Merge(result, step);
                grid.Put(i, j, {step.Options ? 0 : j + 2, step.Captures});
                if (State == Promotions::King && j != 6) {
                    for (int32_t k = 0; k + 2 < kingRange - j; ++k) {
                        const ValidationResult further = ValidateMove(
                            dx, dy, validationConfig, State, validate, depth, j + 1, k + 2);
                        result.Valid += further.Valid;
                        if (further.Valid == 0)
                            break;
                        if (further.Captures > 0)
                            Merge(result, further);
                        const bool goesOn = further.Captures > 0 && further.Options;
                        grid.Put(i, j + k + 1, {goesOn ? 0 : j + k + 3, further.Captures});
                    }
                }
                break;  // a king takes at most the first opposing token of a diagonal
            }
            if (step.Valid == 0)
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
