// checkers-replay: reads a match's step lines as the game logs them ("(Player1) Action: C3 ->
// D4"), after the line that starts the match, from standard input, plays them through the rules
// engine from the opening position and prints the steps the side to move may take next, one "FROM
// TO" a line, after a line "turn PLAYER" (or "over" when the match is over). A step the
// engine refuses ends the run with exit code 1.
#include <iostream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "rules/Checkers.h"
#include "rules/RuleSet.h"
#include "settings/Storage.h"

namespace {

using rules::Checkers;
using rules::Coords;
using rules::Players;

Coords Square(const std::string& name) {
    return {name[0] - 'A' + 1, name[1] - '0'};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 ||
        (std::string_view(argv[1]) != "brazilian" && std::string_view(argv[1]) != "english")) {
        std::cerr << "usage: checkers-replay brazilian|english < steps\n";
        return 2;
    }
    rules::RulesSetConfig::SetRuleSet(std::string_view(argv[1]) == "english"
                                          ? rules::RuleSet::English
                                          : rules::RuleSet::Brazilian);
    Checkers::EmptyMoveCounterLimit = settings::Storage::Instance().EmptyMoveLimit();

    static const std::regex start(R"(Match started, (Player[12]) to move)");
    static const std::regex step(R"(\((Player[12])\) Action: ([A-H][1-8]) -> ([A-H][1-8]))");
    std::optional<Checkers> game;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::smatch m;
        if (std::regex_search(line, m, start)) {
            game.emplace(m[1] == "Player1" ? Players::Player1 : Players::Player2,
                         rules::Board::Initial(), true, std::nullopt);
            continue;
        }
        if (!std::regex_search(line, m, step))
            continue;
        const Players mover = m[1] == "Player1" ? Players::Player1 : Players::Player2;
        if (!game)
            game.emplace(mover, rules::Board::Initial(), true, std::nullopt);
        const Coords from = Square(m[2]), to = Square(m[3]);
        const auto selected = game->GetSelection();
        if (game->GetActivePlayer() != mover ||
            (!(selected && selected->Position() == from) && !game->DoSelect(from)) ||
            !game->DoAction(to.X, to.Y)) {
            std::cout << "refused " << m[2] << " " << m[3] << "\n";
            return 1;
        }
    }
    if (!game) {
        std::cout << "not started\n";
        return 0;
    }
    if (game->GetWinner() != rules::GameEnd::Running) {
        std::cout << "over\n";
        return 0;
    }
    std::cout << "turn " << rules::PlayerName(game->GetActivePlayer()) << "\n";
    const auto selected = game->GetSelection();
    for (int fy = 1; fy <= 8; ++fy)
        for (int fx = 1; fx <= 8; ++fx) {
            if (selected && selected->Position() != Coords{fx, fy})
                continue;
            Checkers picked = *game;
            if (!selected && !picked.DoSelect(Coords{fx, fy}))
                continue;
            for (int ty = 1; ty <= 8; ++ty)
                for (int tx = 1; tx <= 8; ++tx) {
                    Checkers tried = picked;
                    if (tried.DoAction(tx, ty))
                        std::cout << Coords{fx, fy}.Name() << " " << Coords{tx, ty}.Name() << "\n";
                }
        }
    return 0;
}
