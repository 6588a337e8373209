#pragma once

#include <cstdint>
#include <string>

namespace rules {

enum class Players : int32_t { Undefined = 0, Player1 = 1, Player2 = 2, None = 3 };
enum class Promotions : int32_t { Normal = 0, King = 1 };
enum class Specials : int32_t { None = 0, Used = 1, Source = 2, Target = 3 };
enum class GameEnd : int32_t { Running = 0, Player1Wins = 1, Player2Wins = 2, Draw = 3 };

// "Player1", "Player2", "None" or "Undefined".
const char* PlayerName(Players player);
// "Running", "Player1Wins", "Player2Wins" or "Draw".
const char* GameEndName(GameEnd result);
// The end a winner check's answer means: a player wins, None draws, Undefined plays on.
constexpr GameEnd EndFor(Players winner) {
    switch (winner) {
        case Players::Player1:
            return GameEnd::Player1Wins;
        case Players::Player2:
            return GameEnd::Player2Wins;
        case Players::None:
            return GameEnd::Draw;
        case Players::Undefined:
            break;
    }
    return GameEnd::Running;
}
// Player1 for Player2 and Player2 for everything else.
constexpr Players Opponent(Players player) {
    return player == Players::Player2 ? Players::Player1 : Players::Player2;
}

// A square: X the column, Y the row, both 1..8 on the board.
struct Coords {
    int32_t X = 0;
    int32_t Y = 0;

    constexpr Coords() = default;
    constexpr Coords(int32_t x, int32_t y) : X(x), Y(y) {}
    constexpr bool ValidPosition() const { return X >= 1 && X <= 8 && Y >= 1 && Y <= 8; }
    std::string ToString() const { return std::to_string(X) + "/" + std::to_string(Y); }
    // The square as the logs write it: column letter and row digit, for example "C3".
    std::string Name() const;
    constexpr bool operator==(const Coords&) const = default;
};

// One occupied square as a record. The board hands these out by value.
struct TokenData {
    Players Owner = Players::None;
    int32_t PosX = 0;
    int32_t PosY = 0;
    Promotions Rank = Promotions::Normal;
    Specials State = Specials::None;

    constexpr TokenData() = default;
    constexpr TokenData(int32_t x, int32_t y) : PosX(x), PosY(y) {}
    constexpr TokenData(int32_t x, int32_t y, Players owner, Promotions rank, Specials special)
        : Owner(owner), PosX(x), PosY(y), Rank(rank), State(special) {}

    // A placeholder record without an owner; it counts as an empty square.
    constexpr bool IsEmpty() const { return Owner == Players::None; }
    constexpr TokenData clone() const { return *this; }
    constexpr Coords Position() const { return {PosX, PosY}; }
    constexpr bool operator==(const TokenData&) const = default;
};

}  // namespace rules
