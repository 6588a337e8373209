// Time and memory of a Hard (depth 3) search per position of positions.txt, then a summary per
// group: the median and worst time of the openings and middle games, the worst time of the
// endings per rule set, and the largest tree.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PositionText.h"
#include "ai/AIController.h"
#include "engine/Log.h"
#include "rules/Checkers.h"
#include "rules/RuleSet.h"

namespace {

// Reads test positions from a text file, searches each one to the same depth as its own benchmark,
// and prints a table after the runs. Each search leaves its fastest time and its tree size in the
// map behind Results(), and the summary reads nothing else, so it has to come after the benchmarks
// have run. The rule set and the controller's configuration are process-wide: the first is set
// again by each search, the second once at start-up.
constexpr int32_t HardDepth = 3;

struct BenchPosition {
    std::string name;
    // "opening+middle", or "ending " and the rule set: the summary's groups.
    std::string group;
    rules::RuleSet ruleSet = rules::RuleSet::Brazilian;
    perft::Position position;
};

struct Measured {
    std::string group;
    double seconds = 0.0;  // per search, the fastest run
    std::size_t nodes = 0;
    std::size_t bytes = 0;
};

// Keyed by position name and rule set. References into a std::map stay valid while entries are
// added, so Search can hold its entry across the whole loop.
std::map<std::string, Measured>& Results() {
    static std::map<std::string, Measured> results;
    return results;
}

// Expects four fields separated by blanks: name, rule set, rows, side. A position that does not
// parse is reported and skipped, while an unreadable file gives an empty list, which main turns
// into exit code 1.
std::vector<BenchPosition> ReadPositions(const std::string& file) {
    std::vector<BenchPosition> positions;
    std::ifstream in(file);
    if (!in) {
        std::cerr << "cannot read " << file << "\n";
        return positions;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name, rules, rows, side;
        fields >> name >> rules >> rows >> side;
        // An unknown rule set name falls back to the first row of the rule set table without a
        // message.
        const auto ruleSet = rules::FindRuleSet(rules).value_or(rules::RuleSetRows[0]).ruleSet;
        auto parsed = perft::ParsePosition(rows + " " + side);
        if (auto* error = std::get_if<std::string>(&parsed)) {
            std::cerr << file << ": " << name << ": " << *error << "\n";
            continue;
        }
        std::string group = "opening+middle";
        if (name.starts_with("ending")) {
            group = "ending ";
            group.append(rules::RuleSetName(ruleSet));
        }
        positions.push_back({name, group, ruleSet, std::get<perft::Position>(parsed)});
    }
    return positions;
}

double PeakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // A high-water mark that does not fall again, so a small position run after a large one still
    // shows the large one's peak.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void Search(benchmark::State& state, const BenchPosition& bench) {
    rules::RulesData::Instance().activeRuleSet = bench.ruleSet;
    const rules::Checkers match(bench.position.toMove, bench.position.board, false, std::nullopt);
    Measured& measured = Results()[bench.name + "/" + rules::RuleSetName(bench.ruleSet)];
    measured.group = bench.group;
    // Higher than any real run, so the first one replaces it. The library may call this function
    // several times while it looks for an iteration count, and the reset leaves only the last
    // call's runs.
    measured.seconds = 1e9;
    for (auto _ : state) {
        ai::AIController controller;
        const auto start = std::chrono::steady_clock::now();
        controller.PrepareRoot(match);
        controller.Calculate(HardDepth, {});
        benchmark::DoNotOptimize(controller.ChooseBestMove());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        measured.seconds = std::min(measured.seconds, took.count());
        // The time is already taken, so counting the nodes and tearing the tree down stay out of
        // it. SetIterationTime hands over the value that UseManualTime reports.
        state.PauseTiming();
        const ai::TreeStats stats = controller.GetMoveTree().Stats();
        measured.nodes = stats.nodes;
        measured.bytes = stats.bytes;
        state.SetIterationTime(took.count());
        controller.Reset();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(measured.nodes);
    // The flag multiplies by the iterations and divides by the total time: 50,000 nodes at 0.5 s
    // per search give 100,000 per second.
    state.counters["nodes_per_s"] = benchmark::Counter(
        static_cast<double>(measured.nodes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes_per_node"] =
        static_cast<double>(measured.bytes) / static_cast<double>(measured.nodes);
    state.counters["tree_MB"] = static_cast<double>(measured.bytes) / (1024.0 * 1024.0);
    state.counters["peak_rss_MB"] = PeakRssMegabytes();
}

// Sorts its own copy. An even count averages the middle two, so 1, 2, 4, 9 gives 3. The list must
// not be empty, which holds for PrintSummary because a group exists only once it has a time.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void PrintSummary() {
    std::map<std::string, std::vector<double>> times;
    std::string largest;
    for (const auto& [name, m] : Results()) {
        times[m.group].push_back(m.seconds * 1000.0);
        // The empty test comes first so that the lookup only uses a key already in the map and
        // inserts nothing during the loop. On equal sizes the first name in order stays.
        if (largest.empty() || m.bytes > Results()[largest].bytes)
            largest = name;
    }
    std::printf("\nHard search (depth %d), fastest run per position:\n", HardDepth);
    for (const auto& [group, ms] : times) {
        std::printf("  %-18s positions %2zu  median %9.2f ms  worst %9.2f ms\n", group.c_str(),
                    ms.size(), Median(ms), *std::max_element(ms.begin(), ms.end()));
    }
    if (!largest.empty()) {
        const Measured& m = Results()[largest];
        std::printf("  largest tree: %s, %zu nodes, %.1f MB (%.1f bytes per node)\n",
                    largest.c_str(), m.nodes, static_cast<double>(m.bytes) / (1024.0 * 1024.0),
                    static_cast<double>(m.bytes) / static_cast<double>(m.nodes));
    }
    std::printf("  peak resident memory of the process: %.1f MB\n", PeakRssMegabytes());
}

}  // namespace

int main(int argc, char** argv) {
    engine::Log::SetLevel(engine::LogLevel::Error);
    ai::AIController::ActiveConfig =
        ai::AIController::ProfileForDifficulty(HardDepth, settings::Storage::Instance());
    // Static and not changed after this, because the registered lambdas keep references to its
    // elements.
    static const std::vector<BenchPosition> positions = ReadPositions(AI_BENCH_POSITIONS);
    if (positions.empty())
        return 1;
    for (const BenchPosition& bench : positions) {
        benchmark::RegisterBenchmark(
            ("Search/" + bench.name + "/" + rules::RuleSetName(bench.ruleSet)).c_str(),
            [&bench](benchmark::State& state) { Search(state, bench); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary();
    return 0;
}
