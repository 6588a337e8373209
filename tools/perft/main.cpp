// checkers-perft: counts complete turns from a position under either rule set; the reference
// check and speed gauge of the rules engine.
#include <charconv>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <string_view>

#include "Perft.h"
#include "engine/Log.h"
#include "rules/Checkers.h"
#include "rules/RuleSet.h"
#include "settings/Storage.h"

namespace {

constexpr int kBadInput = 2;

constexpr const char* kUsage =
    "usage: checkers-perft --rules brazilian|english --depth N [--position TEXT] [--divide] "
    "[--bulk | --live]\n"
    "  --rules RULES     brazilian or english\n"
    "  --depth N         complete turns to count, 1 to 30\n"
    "  --position TEXT   8 rows from row 8 down, '/' between them, then the side to move\n"
    "  --position FEN    or a FEN text such as B:W21-32:B1-12\n"
    "  --divide          the count below each first turn too\n"
    "  --bulk            count the last level's turns without playing them\n"
    "  --live            play every turn on a live match: selection, step, turn end\n"
    "  --help            this text\n"
    "  --version         the program's version\n";

int Refuse(const std::string& message) {
    std::cerr << "checkers-perft: " << message << " (checkers-perft --help lists the options)\n";
    return kBadInput;
}

}  // namespace

// Checks the whole command line before any counting. An option that takes a value is matched only
// when a word follows it, so the last branches can tell a missing value from an unknown option.
int main(int argc, char** argv) {
    std::optional<rules::RuleSetRow> ruleSet;
    int depth = 0;
    bool divide = false;
    // Left empty until --bulk or --live is given, which lets the loop notice a clash between the
    // two; Played fills in at the call of Count.
    std::optional<perft::Mode> mode;
    std::string positionText;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "checkers-perft " CHECKERS_VERSION "\n";
            return 0;
        } else if (arg == "--rules" && hasValue) {
            const std::string_view value = argv[++i];
            ruleSet = rules::FindRuleSet(value);
            if (!ruleSet) {
                return Refuse("unknown rule set \"" + std::string(value) +
                              "\" (brazilian or english)");
            }
        } else if (arg == "--depth" && hasValue) {
            const std::string_view value = argv[++i];
            const auto [end, error] =
                std::from_chars(value.data(), value.data() + value.size(), depth);
            // from_chars must both succeed and stop at the end of the word: "12x" stops at the x
            // and is refused, as are "" and "+5". The range check also keeps 0 free to mean that
            // no --depth was given.
            if (error != std::errc() || end != value.data() + value.size() || depth < 1 ||
                depth > 30) {
                return Refuse("depth must be a whole number from 1 to 30, not \"" +
                              std::string(value) + "\"");
            }
        } else if (arg == "--position" && hasValue) {
            positionText = argv[++i];
        } else if (arg == "--divide") {
            divide = true;
        } else if (arg == "--bulk" || arg == "--live") {
            const perft::Mode chosen = arg == "--bulk" ? perft::Mode::Bulk : perft::Mode::Live;
            // The same flag twice is accepted; only the two together are refused, in either order.
            if (mode && *mode != chosen)
                return Refuse("--bulk and --live count in different ways: choose one");
            mode = chosen;
        } else if (arg == "--rules" || arg == "--depth" || arg == "--position") {
            return Refuse(std::string(arg) + " needs a value");
        } else {
            return Refuse("unknown option \"" + std::string(arg) + "\"");
        }
    }
    if (!ruleSet)
        return Refuse("--rules is required");
    if (depth == 0)
        return Refuse("--depth is required");

    // Player2 moves first from the initial board. An empty --position text counts as none and
    // keeps this start.
    perft::Position position{rules::Board::Initial(), rules::Players::Player2};
    if (!positionText.empty()) {
        auto parsed = perft::ParsePosition(positionText);
        if (const auto* message = std::get_if<std::string>(&parsed)) {
            return Refuse("bad position: " + *message);
        }
        position = std::get<perft::Position>(parsed);
    }

    rules::probe::Limits limits = rules::probe::Limits::Of(*ruleSet);
    // Set on top of the rule set's limits, from the settings. In Live mode Count replaces it with
    // INT_MAX.
    limits.emptyMoveLimit = settings::Storage::Instance().EmptyMoveLimit();

    // The live match logs every step and every refusal; only trouble is worth showing.
    if (mode == perft::Mode::Live)
        engine::Log::SetLevel(engine::LogLevel::Warning);
    // Taken after the options, the position and the settings are read, so that only Count is
    // timed. steady_clock does not jump when the system time is changed.
    const auto start = std::chrono::steady_clock::now();
    const perft::PerftResult result =
        perft::Count(position, depth, divide, limits, mode.value_or(perft::Mode::Played));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    for (const auto& entry : result.divide)
        std::cout << entry.turn << " " << entry.nodes << "\n";
    // Count gives nodes one entry for each level, even when the game is already decided at the
    // root and they are all 0, so d - 1 stays in range.
    for (int d = 1; d <= depth; ++d) {
        std::cout << "depth " << d << " nodes " << result.nodes[d - 1] << "\n";
    }
    // Only the last level counts towards the speed: 1000000 turn sequences in 0.5 seconds give
    // 2000000. The test keeps a run too short for the clock from dividing by zero.
    const double rate = seconds > 0 ? static_cast<double>(result.nodes[depth - 1]) / seconds : 0;
    std::cout << "nodes/s " << static_cast<uint64_t>(rate) << std::endl;
    return 0;
}
