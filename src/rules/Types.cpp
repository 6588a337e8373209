/*
 * Turns players, game ends and squares into short text, keeping no state and checking no ranges.
 */
#include "rules/Types.h"

namespace rules {

const char* PlayerName(Players player) {
    switch (player) {
        case Players::Undefined:
            return "Undefined";
        case Players::Player1:
            return "Player1";
        case Players::Player2:
            return "Player2";
        case Players::None:
            return "None";
    }
    // Reached only when the value matches no enumerator.
    return "Undefined";
}

const char* GameEndName(GameEnd result) {
    switch (result) {
        case GameEnd::Running:
            return "Running";
        case GameEnd::Player1Wins:
            return "Player1Wins";
        case GameEnd::Player2Wins:
            return "Player2Wins";
        case GameEnd::Draw:
            return "Draw";
    }
    return "Running";
}

std::string Coords::Name() const {
    // 64 is one below 'A' in ASCII, so X = 3 gives 'C' and, with Y = 3, "C3".
    std::string name(1, static_cast<char>(64 + X));
    name += std::to_string(Y);
    return name;
}

}  // namespace rules
