#include <algorithm>
#include <bit>

#include "rules/Bitboard.h"
#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"

namespace rules {

namespace {

// The grid after the token on from jumps taken and lands on landing, the taken token marked Used.
Board AfterJump(const Board& field, Players owner, Promotions rank, Coords from, Coords taken,
                Coords landing) {
    Board next = field;
    next.Remove(from.X, from.Y);
    next.Set({landing.X, landing.Y, owner, rank, Specials::None});
    next.SetState(taken.X, taken.Y, Specials::Used);
    return next;
}

}  // namespace

std::optional<OptionGrid> OptionGrid::Array(int i, int j) const {
    if (!(present_ & Bit(i, j)) || captures_[i][j] <= 1)
        return std::nullopt;
    // The token taken is the first one along the direction: a capture passes over no other.
    const uint64_t taken = bits::Nearest(bits::Ray(Board::Mask(x_, y_), i) & field_.Tokens(), i);
    const Coords landing = Landing(i, j);
    const ValidationConfig next{
        AfterJump(field_, owner_, rank_, {x_, y_}, bits::CoordsOf(taken), landing), owner_,
        landing.X, landing.Y};
    const probe::Limits limits{kingRange_, menBackwards_};
    return Checkers::ValidateMoves(next, rank_, false, depth_ + 1, limits).Options;
}

ValidationResult Checkers::ValidateMove(int32_t offsetX, int32_t offsetY,
                                        const ValidationConfig& validationConfig, Promotions State,
                                        bool validate, int32_t depth, int32_t offset,
                                        int32_t offset2, const probe::Limits& limits) {
    // The one step is the token's own option along that direction: a plain move to the examined
    // square, or a jump from beyond it onto the landing offset2 further on.
    const ValidationConfig& c = validationConfig;
    const ValidationResult all = ValidateMoves(c, State, validate, depth, limits);
    const Coords examined{c.PosX + offset * offsetX, c.PosY + offset * offsetY};
    const Coords landing{c.PosX + (offset + offset2) * offsetX,
                         c.PosY + (offset + offset2) * offsetY};
    ValidationResult result;
    for (const Move& m : all.Steps) {
        const bool plain = !m.IsCapture() && m.To() == examined;
        const bool jump = m.IsCapture() && m.To() == landing &&
                          bits::CoordsOf(uint64_t{1} << m.taken) == examined;
        if (!plain && !jump)
            continue;
        result.Valid = 1;
        if (jump) {
            result.Sources.push_back({c.PosX, c.PosY});
            result.Targets.push_back(examined);
            result.Captures = m.captures;
            if (m.captures > 1)
                result.Options = all.Options->Array(m.direction, m.distance - 2);
        }
        break;
    }
    return result;
}

ValidationResult Checkers::ValidateMoves(const ValidationConfig& validationConfig, Promotions State,
                                         bool validate, int32_t depth,
                                         const probe::Limits& limits) {
    const ValidationConfig& c = validationConfig;
    const bool king = State == Promotions::King;
    const int32_t range = king ? limits.kingRange : 1;
    ValidationResult result;
    result.Options.emplace(c, State, depth, range, limits.kingRange, limits.menBackwards);
    if (!Board::OnBoard(c.PosX, c.PosY))
        return result;
    const uint64_t square = Board::Mask(c.PosX, c.PosY);
    MoveGenerator(c.GameField, c.Owner, limits).TokenSteps(square, king, !validate, result.Steps);

    OptionGrid& grid = *result.Options;
    for (const Move& m : result.Steps) {
        ++result.Valid;
        if (!m.IsCapture()) {
            grid.Put(m.direction, m.distance - 1, {m.distance, 0});
            continue;
        }
        const int32_t captures = m.captures;
        grid.Put(m.direction, m.distance - 2, {captures > 1 ? 0 : m.distance, captures});
        // The token's longest sequences: its square once per sequence and the token each takes.
        if (captures > result.Captures) {
            result.Captures = captures;
            result.Sources.clear();
            result.Targets.clear();
        }
        if (captures == result.Captures && captures > 0) {
            result.Sources.push_back({c.PosX, c.PosY});
            result.Targets.push_back(bits::CoordsOf(uint64_t{1} << m.taken));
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
