// checkers-killtest: nothing acknowledged is lost. Writers (one player each) write known content
// through checkers-server, every write under its own request id and retried under it until it is
// answered; a server instance is killed with SIGKILL at a random moment and started again on the
// same database; then every acknowledged write must be there, each applied once.
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ServerProcess.h"
#include "Writer.h"

namespace {

using namespace killtest;

// Filled by Parse and only read afterwards. The three fields without a default are the required
// ones.
struct Options {
    std::filesystem::path server;
    std::string db;  // a file, or a postgresql:// address several instances share
    std::filesystem::path work;
    int instances = 1;
    int runs = 3;
    int writers = 4;
    int before = 40;  // writes acknowledged in a run before the kill may come
    int after = 40;   // writes acknowledged after the restart before the run ends
};

// Returns 2 as the exit status, which keeps a bad command line apart from the 1 of a failed test.
int Usage(const std::string& problem) {
    std::cerr << "checkers-killtest: " << problem
              << "\nusage: checkers-killtest --server BIN --db FILE|postgresql://... --work DIR "
                 "[--instances N] [--runs N] [--writers N] [--before N] [--after N]\n";
    return 2;
}

// Reads the arguments as pairs of flag and value, then checks the result as a whole. Returns false
// with problem set to the text for Usage; o may then be partly filled.
bool Parse(int argc, char** argv, Options& o, std::string& problem) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (i + 1 >= argc) {
            problem = flag + " takes a value";
            return false;
        }
        // Steps over the value, so the loop's own increment lands on the next flag.
        std::string value = argv[++i];
        try {
            if (flag == "--server")
                o.server = value;
            else if (flag == "--db")
                o.db = value;
            else if (flag == "--work")
                o.work = value;
            else if (flag == "--instances")
                o.instances = std::stoi(value);
            else if (flag == "--runs")
                o.runs = std::stoi(value);
            else if (flag == "--writers")
                o.writers = std::stoi(value);
            else if (flag == "--before")
                o.before = std::stoi(value);
            else if (flag == "--after")
                o.after = std::stoi(value);
            else {
                problem = "unknown option " + flag;
                return false;
            }
        } catch (const std::exception&) {
            // std::stoi throws both for text that does not start with a number and for one too
            // large for an int; both end here.
            problem = flag + " takes a whole number";
            return false;
        }
    }
    // Reached only when every pair was read, so problem is still empty unless one of these checks
    // sets it. The values of --before and --after may be 0: the kill then waits for no further
    // writes, only for the random delay.
    if (o.server.empty() || o.db.empty() || o.work.empty())
        problem = "--server, --db and --work are required";
    else if (o.instances < 1 || o.runs < 1 || o.writers < 1 || o.before < 0 || o.after < 0)
        problem = "counts must be positive";
    return problem.empty();
}

// Owns the server processes and tells writers which port to use. The list is filled in the
// constructor and keeps its size, so while the main thread kills and restarts an instance, the
// writer threads only read the atomic ports. The processes are killed when the cluster is
// destroyed.
class Cluster {
  public:
    explicit Cluster(const Options& o) {
        // Each instance needs a log of its own, because starting one truncates its log and then
        // searches it for the address line. The database and data directory are shared by all.
        for (int i = 0; i < o.instances; ++i)
            instances_.push_back(std::make_unique<ServerProcess>(
                o.server,
                std::vector<std::string>{"--db", o.db, "--data-dir", o.work.string(),
                                         "--rate-limit", "0", "--account-rate", "0"},
                o.work / ("server-" + std::to_string(i) + ".log")));
    }
    // Starts them one after another, since Start returns only once the instance listens or has
    // failed. The first failure ends the loop.
    bool StartAll() {
        for (auto& s : instances_)
            if (!s->Start())
                return Failed(*s);
        return true;
    }
    bool Restart(ServerProcess& s) { return s.Start() || Failed(s); }
    // It is always the first instance, so writers whose index is a multiple of the instance count
    // are the ones that prefer it.
    ServerProcess& Victim() { return *instances_[0]; }
    // Writers keep to one instance and go on through another while it is down.
    unsigned short PortFor(int preferred) const {
        // Tries the preferred instance first and then goes round: with 3 instances and preferred 4
        // the order is 1, 2, 0. A killed instance has port 0 and is passed over. With a single
        // instance the result is 0 until it is back, and the writer keeps waiting.
        for (size_t k = 0; k < instances_.size(); ++k)
            if (auto port = instances_[(preferred + k) % instances_.size()]->Port())
                return port;
        return 0;
    }

  private:
    static bool Failed(const ServerProcess& s) {
        std::cerr << "checkers-killtest: the server did not start; see " << s.Log() << "\n";
        return false;
    }
    std::vector<std::unique_ptr<ServerProcess>> instances_;
};

// Sums over the whole program run, not the current one, so callers take a starting value and work
// with differences. Writers may still be adding while this reads.
int TotalAcknowledged(const std::vector<std::unique_ptr<Writer>>& writers) {
    int total = 0;
    for (auto& w : writers)
        total += w->Acknowledged();
    return total;
}

// Waits for the writers to reach the count; false when they stall (all of them failed).
bool WaitForAcknowledged(const std::vector<std::unique_ptr<Writer>>& writers, int count) {
    // Longer than the 60 seconds for which a writer retries a single call, so a write that is
    // still being retried does not by itself count as a stall.
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (TotalAcknowledged(writers) < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Run adds to lost and errors after each check; main fills counts once at the end, since the
// writers' own counts already span all runs.
struct Totals {
    WriterCounts counts;
    int lost = 0;
    int errors = 0;
};

// One run: writing, the kill at a random moment, the restart, more writing, the check.
bool Run(const Options& o, Cluster& cluster, std::vector<std::unique_ptr<Writer>>& writers,
         std::mt19937& random, Totals& totals) {
    // The threads hold references to stop and to the writers, so they must be joined before this
    // function returns.
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& w : writers)
        threads.emplace_back([&w, &stop] { w->Run(stop); });
    // If start is 100 and before is 40, the wait ends at 140. Should the count reach 163 during
    // the random delay, atKill is 163, the report says 63, and with after at 40 the second wait
    // runs to 203.
    int start = TotalAcknowledged(writers);
    bool flowing = WaitForAcknowledged(writers, start + o.before);
    // Up to 399 ms of further writing, so that the kill falls at a different point in the stream
    // of writes each time.
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
    int atKill = TotalAcknowledged(writers);
    cluster.Victim().Kill();
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 200));
    // The restart is tried even when the writers stalled before the kill, because the check below
    // needs a server to read from.
    bool restarted = cluster.Restart(cluster.Victim());
    flowing = flowing && restarted && WaitForAcknowledged(writers, atKill + o.after);
    stop = true;
    // Check and TakeErrors use plain fields that the threads change, so they must wait for the
    // join. A write still being retried can hold it up until its deadline.
    for (auto& t : threads)
        t.join();
    std::vector<std::string> lost, errors;
    for (auto& w : writers) {
        auto found = w->Check();
        lost.insert(lost.end(), found.lost.begin(), found.lost.end());
        errors.insert(errors.end(), found.wrong.begin(), found.wrong.end());
        // Taking the errors also clears them; a writer with errors left would stop at once in the
        // next run.
        for (auto& text : w->TakeErrors())
            errors.push_back(text);
    }
    std::cout << "killed after " << atKill - start << " acknowledged writes, lost " << lost.size()
              << ", errors " << errors.size() << "\n";
    for (auto& text : lost)
        std::cout << "  LOST " << text << "\n";
    for (auto& text : errors)
        std::cout << "  ERROR " << text << "\n";
    totals.lost += static_cast<int>(lost.size());
    totals.errors += static_cast<int>(errors.size());
    // Losses and errors do not end the series: they go into totals and decide the exit status.
    // Only a stall or a failed restart makes main stop early.
    return flowing && restarted;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string problem;
    if (!Parse(argc, argv, o, problem))
        return Usage(problem);
    // Must come before the servers start, as opening a log creates the file but not its directory.
    std::filesystem::create_directories(o.work);
    Cluster cluster(o);
    if (!cluster.StartAll())
        return 1;
    std::mt19937 random(std::random_device{}());
    // A fresh random prefix, so that a request id is unlikely to match one the database kept from
    // an earlier program run.
    auto idPrefix = std::to_string(random());
    std::vector<std::unique_ptr<Writer>> writers;
    for (int i = 0; i < o.writers; ++i) {
        // The finder refers to cluster, which is declared before writers and therefore outlives
        // them.
        writers.push_back(std::make_unique<Writer>(
            i, idPrefix, [&cluster](int preferred) { return cluster.PortFor(preferred); }));
        if (!writers.back()->Login())
            return 1;
    }
    Totals totals;
    bool ok = true;
    for (int run = 1; run <= o.runs && ok; ++run) {
        std::cout << "run " << run << ": ";
        ok = Run(o, cluster, writers, random, totals);
    }
    for (auto& w : writers) {
        auto& c = w->Counts();
        totals.counts.acknowledged += c.acknowledged;
        totals.counts.retried += c.retried;
        totals.counts.replayed += c.replayed;
        totals.counts.answerLost += c.answerLost;
    }
    std::cout << "killtest: " << o.runs << " runs, " << o.writers << " writers, " << o.instances
              << " instances: " << totals.counts.acknowledged << " writes acknowledged, "
              << totals.counts.retried << " retries (" << totals.counts.replayed << " replayed, "
              << totals.counts.answerLost << " applied with the answer lost), " << totals.lost
              << " lost, " << totals.errors << " errors\n";
    // Success needs all three: every run completed, nothing lost and no errors. A stalled run
    // fails even when its check found nothing.
    return ok && totals.lost == 0 && totals.errors == 0 ? 0 : 1;
}
