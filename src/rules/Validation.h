#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "rules/Board.h"
#include "rules/CoordsList.h"
#include "rules/MoveGenerator.h"
#include "rules/Types.h"

namespace rules {

// What to test: a token's square and side on a grid.
struct ValidationConfig {
    Board GameField;
    Players Owner = Players::None;
    int32_t PosX = 0;
    int32_t PosY = 0;
};

// One possibility of a token along one direction at one distance.
struct ValidationOption {
    // Distance to the landing square; 0 when the capture goes on from the landing (HasArray).
    int32_t Value = 0;
    // Tokens taken by the longest sequence that starts with this step (0 for a plain move).
    int32_t Captures = 0;

    // The capture can continue from the landing: the option has a continuation grid.
    bool HasArray() const { return Captures > 1; }
    bool operator==(const ValidationOption&) const = default;
};

// A token's options: 4 rows (the directions of Offsets) by as many columns as its range. It also
// remembers the position it was computed on, so the continuation grid of a capturing option can
// be worked out when somebody asks for it instead of being stored for every option.
class OptionGrid {
  public:
    static constexpr int Rows = 4;
    static constexpr int MaxColumns = 7;

    OptionGrid() = default;
    // kingRange and menBackwards = the rule set it was worked out under.
    OptionGrid(const ValidationConfig& config, Promotions rank, int32_t depth, int columns,
               int32_t kingRange, bool menBackwards)
        : field_(config.GameField),
          owner_(config.Owner),
          x_(static_cast<int8_t>(config.PosX)),
          y_(static_cast<int8_t>(config.PosY)),
          rank_(rank),
          depth_(depth),
          columns_(static_cast<int8_t>(columns)),
          kingRange_(static_cast<int8_t>(kingRange)),
          menBackwards_(menBackwards) {}

    int Columns() const { return columns_; }
    std::optional<ValidationOption> At(int i, int j) const {
        if (!(present_ & Bit(i, j)))
            return std::nullopt;
        return ValidationOption{values_[i][j], captures_[i][j]};
    }
    void Put(int i, int j, ValidationOption option) {
        present_ |= Bit(i, j);
        values_[i][j] = static_cast<int8_t>(option.Value);
        captures_[i][j] = static_cast<int8_t>(option.Captures);
        if (option.Captures > longest_)
            longest_ = static_cast<int8_t>(option.Captures);
    }

    // Tokens taken by the longest sequence starting with the option at [i, j] (0: none there).
    int32_t CapturesAt(int i, int j) const { return (present_ & Bit(i, j)) ? captures_[i][j] : 0; }
    // The most any option takes.
    int32_t LongestCapture() const { return longest_; }

    // One bit per cell holding an option, bit i * MaxColumns + j.
    uint32_t Present() const { return present_; }

    // The square the option [i, j] lands on: distance Value, or j + 2 for a continuing capture.
    Coords Landing(int i, int j) const {
        const int32_t distance = values_[i][j] != 0 ? values_[i][j] : j + 2;
        return {x_ + distance * Offsets[i][0], y_ + distance * Offsets[i][1]};
    }
    // The options from the landing of [i, j] once that capture is made, when it can go on.
    std::optional<OptionGrid> Array(int i, int j) const;

  private:
    static constexpr uint32_t Bit(int i, int j) { return uint32_t{1} << (i * MaxColumns + j); }

    Board field_;
    Players owner_ = Players::None;
    int8_t x_ = 0;
    int8_t y_ = 0;
    Promotions rank_ = Promotions::Normal;
    int32_t depth_ = 0;
    int8_t columns_ = 0;
    int8_t kingRange_ = 0;
    bool menBackwards_ = false;
    int8_t longest_ = 0;
    // Which cells hold an option; the values of the others are never read.
    uint32_t present_ = 0;
    int8_t values_[Rows][MaxColumns];
    int8_t captures_[Rows][MaxColumns];
};

struct ValidationResult {
    // Length of the longest capture sequence found.
    int32_t Captures = 0;
    std::optional<OptionGrid> Options;
    // The token's square once per longest sequence, and the first token each of them takes.
    CoordsList Sources;
    CoordsList Targets;
    // Number of legal steps found.
    int32_t Valid = 0;
    // The steps themselves, as the generator found them.
    TokenMoves Steps;
};

// One highlighted square of the board view.
struct TokenInfo {
    int32_t X = 0;
    int32_t Y = 0;
    bool isCaptureToken = false;
    bool isLast = false;
    bool isMultiCapture = false;
    bool operator==(const TokenInfo&) const = default;
};

}  // namespace rules
