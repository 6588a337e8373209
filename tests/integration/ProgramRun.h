#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace integration {

namespace fs = std::filesystem;

// How often `part` occurs in `text` (log lines, mostly).
inline int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

inline std::string ReadFile(const fs::path& file) {
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

struct RunResult {
    int exitCode;
    std::string output;  // standard error and output together
};

// Each test runs the programs in a fresh folder of its own.
class ProgramRunTest : public ::testing::Test {
  protected:
    ProgramRunTest()
        : dir_(fs::temp_directory_path() /
               ("checkers-it-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~ProgramRunTest() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
        return dir_ / name;
    }
    // Runs the game with `args` in the test's folder; `outName` keeps the output of runs made
    // at the same time apart.
    RunResult Checkers(const std::string& args, const std::string& outName = "out.txt") {
        const fs::path log = dir_ / outName;
        std::string cmd = "cd '" + dir_.string() + "' && '" CHECKERS_BINARY "' " + args + " >'" +
                          log.string() + "' 2>&1";
        int status = std::system(cmd.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
    }

    fs::path dir_;
};

// A program running beside the test, its standard output and error in a file. Stopped with
// SIGTERM, as an operator would.
class Process {
  public:
    Process(const char* binary, std::vector<std::string> args, const fs::path& logFile)
        : logFile_(logFile) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        std::vector<char*> argv{const_cast<char*>(binary)};
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, binary, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() { Stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // The first group of the pattern once the output shows it; empty after half a minute (a
    // start-up under a sanitizer on a loaded machine takes seconds).
    std::string WaitForLog(const std::regex& pattern) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::smatch match;
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            const std::string log = Log();
            if (std::regex_search(log, match, pattern))
                return match[1];
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return {};
    }

    // Waits for the program to end by itself; the exit status, or -1 (and it is stopped) after
    // `limit`.
    int Wait(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Stop();
        return -1;
    }

    // Sends SIGTERM and waits for the end; the exit status.
    int Stop() {
        if (pid_ <= 0)
            return -1;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return ReadFile(logFile_); }

  private:
    fs::path logFile_;
    pid_t pid_ = -1;
};

// checkers-server on a free loopback port: it picks one and logs it.
// A headless game that plays one repeatable Brazilian online match through the server at url,
// keeping its data in dataDir.
inline std::vector<std::string> OnlineMatchArgs(const std::string& url, const fs::path& dataDir) {
    return {"--headless", "--autoplay", "--online",   "--games",        "1",
            "--server",   url,          "--data-dir", dataDir.string(), "--difficulty",
            "2",          "--rules",    "brazilian",  "--seed",         "1"};
}

class ServerProcess : public Process {
  public:
    // `extra`: more options, such as --dev-identity-provider.
    ServerProcess(const fs::path& db, const fs::path& logFile, std::vector<std::string> extra = {})
        : Process(CHECKERS_SERVER_BINARY,
                  WithOptions({"--listen", "127.0.0.1:0", "--db", db.string()}, extra), logFile),
          url_(WaitForLog(std::regex(R"(Listening on (http://127\.0\.0\.1:\d+))"))) {}

    // "http://127.0.0.1:PORT"; empty when the server did not come up.
    const std::string& Url() const { return url_; }

  private:
    static std::vector<std::string> WithOptions(std::vector<std::string> args,
                                                const std::vector<std::string>& extra) {
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    std::string url_;
};

}  // namespace integration
