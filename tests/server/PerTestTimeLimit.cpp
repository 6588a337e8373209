// The store suite is one ctest entry (its cases share one throw-away PostgreSQL cluster), so each
// case gets a time limit of its own here: a hanging case ends the binary at once, naming itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

constexpr unsigned kSecondsPerCase = 30;

char runningCase[256] = "";

void OnAlarm(int) {
    constexpr char kPrefix[] = "\ntime limit passed in ";
    (void)!write(STDERR_FILENO, kPrefix, sizeof kPrefix - 1);
    (void)!write(STDERR_FILENO, runningCase, std::strlen(runningCase));
    (void)!write(STDERR_FILENO, "\n", 1);
    _exit(1);
}

class PerTestTimeLimit : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override {
        std::snprintf(runningCase, sizeof runningCase, "%s.%s", info.test_suite_name(),
                      info.name());
        alarm(kSecondsPerCase);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { alarm(0); }
};

const bool kInstalled = [] {
    std::signal(SIGALRM, OnAlarm);
    ::testing::UnitTest::GetInstance()->listeners().Append(new PerTestTimeLimit);
    return true;
}();

}  // namespace
