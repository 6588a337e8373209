// Speed of the rules engine's hot operations on a few positions read from positions.txt.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "Perft.h"
#include "PositionText.h"
#include "engine/Log.h"
#include "rules/Checkers.h"
#include "rules/MoveGenerator.h"
#include "rules/RuleSet.h"

// Every allocation of the process is counted, so each benchmark can report how many its
// iterations made (the hot path must make none).
namespace {
// Measures the rules engine one operation at a time: validating moves, checking for a winner,
// listing steps, playing a step on a bare board or in a live match, and counting whole move trees.
// The program registers each of these for every position in the file. The replaced operator new
// below adds to this counter, and a benchmark reads it before and after its work and divides the
// difference by iterations or steps. The counter covers the whole process, so setup has to be
// finished before the first reading.
std::atomic<uint64_t> allocations{0};
}
// The standard array and nothrow forms call this one by default, so they are counted too. Relaxed
// order is enough because the counter guards no other data.
void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like running out of memory, so an empty request
    // asks for one byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Inlined into the library's own new/delete pairs, these read to the compiler as malloc'd memory
// going to a mismatched delete; the replacement pair is matched.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    // Has to be free, since the replaced operator new takes its memory from malloc. A null pointer
    // is allowed and does nothing.
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using rules::Board;
using rules::Checkers;
using rules::Players;

// One line of the positions file. The depth is used by the perft benchmark alone.
struct BenchPosition {
    std::string name;
    rules::RuleSet ruleSet = rules::RuleSet::Brazilian;
    int depth = 1;
    perft::Position position;
};

// Strips a carriage return only at the end, for files with Windows line endings. A string of
// nothing but blanks has no first character to find and gives an empty result.
std::string Trim(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    const auto b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Expects name | rule set | depth | position. Unlike a blank line or a # comment, a malformed
// position ends the program with code 2, so no benchmark runs on a partial list.
std::vector<BenchPosition> ReadPositions(const std::string& file) {
    std::vector<BenchPosition> positions;
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        std::exit(2);
    }
    std::string line;
    while (std::getline(in, line)) {
        if (Trim(line).empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Each pass cuts the text before the next bar and moves start past it. The text after the
        // last bar has no bar to end it and is added below the loop, so three bars give four
        // fields. Blanks inside the position field survive.
        for (std::size_t bar; (bar = line.find('|', start)) != std::string::npos; start = bar + 1) {
            fields.push_back(Trim(line.substr(start, bar - start)));
        }
        fields.push_back(Trim(line.substr(start)));
        // A wrong number of fields is turned into the same kind of error as a failed parse, so one
        // branch handles both and the fields below are read only when all four exist.
        auto parsed = fields.size() == 4 ? perft::ParsePosition(fields[3])
                                         : std::variant<perft::Position, std::string>("4 fields");
        if (auto* error = std::get_if<std::string>(&parsed)) {
            std::cerr << file << ": bad line \"" << line << "\": " << *error << "\n";
            std::exit(2);
        }
        positions.push_back({fields[0],
                             rules::FindRuleSet(fields[1]).value_or(rules::RuleSetRows[0]).ruleSet,
                             std::stoi(fields[2]), std::get<perft::Position>(parsed)});
    }
    return positions;
}

// The position as a turn starts: obligations of the side to move marked.
Board Prepared(const BenchPosition& p, bool& mandatory, const rules::probe::Limits& limits) {
    // Works on a copy, since the winner check marks the board it is given and the stored position
    // has to stay as it was read.
    Board board = p.position.board;
    rules::CoordsList between;
    // Called for what it leaves in the board and in mandatory; the result itself is not needed
    // here.
    Checkers::CheckForWinner(0, board, p.position.toMove, mandatory, &between, limits);
    return board;
}

// To be called after the loop, with a reading taken just before it, so that preparing the board is
// not charged to the iterations.
void ReportAllocations(benchmark::State& state, uint64_t before) {
    state.counters["allocs/iter"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

// One iteration validates the moves of all the pieces of the side to move, not of a single piece.
// The board is prepared once, outside the timing.
void ValidateMovesBench(benchmark::State& state, const BenchPosition& p) {
    const rules::probe::Limits limits = rules::probe::Limits::Of(rules::RuleSetOf(p.ruleSet));
    bool mandatory = false;
    const Board board = Prepared(p, mandatory, limits);
    const Players side = p.position.toMove;
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        int32_t valid = 0;
        // Board coordinates run from 1 to 8, not from 0.
        for (int32_t x = 1; x <= 8; ++x) {
            for (int32_t y = 1; y <= 8; ++y) {
                if (board.OwnerAt(x, y) != side)
                    continue;
                const auto rank = board.RankAt(x, y);
                valid += Checkers::ValidateMoves({board, side, x, y}, rank, false, 0, limits).Valid;
            }
        }
        // Using the sum keeps the compiler from dropping the validation calls as dead code.
        benchmark::DoNotOptimize(valid);
    }
    ReportAllocations(state, before);
}

void CheckForWinnerBench(benchmark::State& state, const BenchPosition& p) {
    const rules::probe::Limits limits = rules::probe::Limits::Of(rules::RuleSetOf(p.ruleSet));
    const uint64_t before = allocations.load();
    rules::CoordsList between;
    for (auto _ : state) {
        // A fresh copy for each pass, because the check writes its marks into the board and a
        // second pass would otherwise start from them. The copy is part of the measured time.
        Board board = p.position.board;
        bool mandatory = false;
        benchmark::DoNotOptimize(
            Checkers::CheckForWinner(0, board, p.position.toMove, mandatory, &between, limits));
        benchmark::DoNotOptimize(board);
    }
    ReportAllocations(state, before);
}

// Nanoseconds per step the generator lists: the side's steps as a turn starts.
void GenerateBench(benchmark::State& state, const BenchPosition& p) {
    const rules::probe::Limits limits = rules::probe::Limits::Of(rules::RuleSetOf(p.ruleSet));
    bool mandatory = false;
    const Board board = Prepared(p, mandatory, limits);
    const uint64_t before = allocations.load();
    uint64_t moves = 0;
    for (auto _ : state) {
        rules::SideMoves list;
        rules::MoveGenerator(board, p.position.toMove, limits).SideSteps(list);
        moves += static_cast<uint64_t>(list.size());
        benchmark::DoNotOptimize(list);
    }
    // A rate turned upside down, which gives seconds per move: 1,000,000 moves in 0.05 s show as
    // 50 ns.
    state.counters["time/move"] = benchmark::Counter(
        static_cast<double>(moves), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ReportAllocations(state, before);
}

// One step of every step the side may start with, played by the static DoAction on a copy.
void StaticStepBench(benchmark::State& state, const BenchPosition& p) {
    const rules::probe::Limits limits = rules::probe::Limits::Of(rules::RuleSetOf(p.ruleSet));
    bool mandatory = false;
    const Board board = Prepared(p, mandatory, limits);
    rules::SideMoves list;
    rules::MoveGenerator(board, p.position.toMove, limits).SideSteps(list);
    const uint64_t before = allocations.load();
    uint64_t steps = 0;
    for (auto _ : state) {
        for (const rules::Move& m : list) {
            // Every step starts from the same prepared board, so one step cannot affect the next.
            // The copy counts towards the time per step.
            Board copy = board;
            rules::CoordsList between;
            const rules::Coords from = m.From();
            const auto played = Checkers::PlayStep(copy, *board.At(from), m.To(),
                                                   {.limits = limits,
                                                    .mandatoryCapture = mandatory,
                                                    .quiet = true,
                                                    .landings = &between});
            benchmark::DoNotOptimize(played);
        }
        // An iteration plays the whole list, so both counters below divide by steps: 100
        // iterations over 7 steps count as 700.
        steps += static_cast<uint64_t>(list.size());
    }
    state.counters["time/DoAction"] = benchmark::Counter(
        static_cast<double>(steps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs/DoAction"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(steps));
}

// The live match's select and DoAction for the first step the side may start with, with its
// log lines, events and winner check (no listeners, the log filtered as in a release run).
void LiveStepBench(benchmark::State& state, const BenchPosition& p) {
    const rules::probe::Limits limits = rules::probe::Limits::Of(rules::RuleSetOf(p.ruleSet));
    const Checkers match(p.position.toMove, p.position.board, false, std::nullopt, limits);
    Board board = match.GetBoard();
    rules::SideMoves list;
    rules::MoveGenerator(board, p.position.toMove, limits).SideSteps(list);
    // Without a step there is no list[0] to play, so the benchmark is marked as skipped before
    // anything is timed.
    if (list.empty()) {
        state.SkipWithError("no step");
        return;
    }
    const rules::Coords from = list[0].From();
    const rules::Coords to = list[0].To();
    const engine::LogLevel level = engine::Log::Level();
    // The level is process-wide, so the old one is saved above and put back after the loop for the
    // benchmarks that follow.
    engine::Log::SetLevel(engine::LogLevel::Warning);
    const uint64_t before = allocations.load();
    for (auto _ : state) {
        // Playing the step changes the match, so each iteration starts from a copy, whose cost is
        // included in the time and in the allocations.
        Checkers live = match;
        // Selection has to come first: DoAction receives only the target square.
        live.DoSelect(from);
        benchmark::DoNotOptimize(live.DoAction(to.X, to.Y));
    }
    engine::Log::SetLevel(level);
    state.counters["allocs/DoAction"] = benchmark::Counter(
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}

void PerftBench(benchmark::State& state, const BenchPosition& p) {
    const rules::probe::Limits limits = rules::probe::Limits::Of(rules::RuleSetOf(p.ruleSet));
    uint64_t nodes = 0;
    uint64_t allocationsInCount = 0;
    for (auto _ : state) {
        // Read again in each pass, so the sum covers the calls of Count and nothing the benchmark
        // library does around them.
        const uint64_t before = allocations.load();
        const perft::PerftResult result = perft::Count(p.position, p.depth, false, limits);
        // The result's own vector is the one allocation a count makes.
        allocationsInCount += allocations.load() - before;
        // Only the last entry of the list enters the rate, not the sum over the entries.
        nodes += result.nodes.back();
    }
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsRate);
    state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(allocationsInCount) /
                                                       static_cast<double>(state.iterations()));
}

}  // namespace

// The position name is part of each benchmark name, so a filter can pick one position or one
// operation. A position "start" with depth 5 gives "Perft/start/depth5".
int main(int argc, char** argv) {
    static const std::vector<BenchPosition> positions = ReadPositions(CHECKERS_BENCH_POSITIONS);
    for (const BenchPosition& p : positions) {
        benchmark::RegisterBenchmark(("ValidateMoves/" + p.name).c_str(), ValidateMovesBench, p);
        benchmark::RegisterBenchmark(("CheckForWinner/" + p.name).c_str(), CheckForWinnerBench, p);
        benchmark::RegisterBenchmark(("GenerateMoves/" + p.name).c_str(), GenerateBench, p);
        benchmark::RegisterBenchmark(("StaticDoAction/" + p.name).c_str(), StaticStepBench, p);
        benchmark::RegisterBenchmark(("LiveDoAction/" + p.name).c_str(), LiveStepBench, p);
        benchmark::RegisterBenchmark(
            ("Perft/" + p.name + "/depth" + std::to_string(p.depth)).c_str(), PerftBench, p)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
