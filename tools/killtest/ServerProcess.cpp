#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace killtest {

ServerProcess::ServerProcess(std::filesystem::path binary, std::vector<std::string> arguments,
                             std::filesystem::path log)
    : binary_(std::move(binary)), arguments_(std::move(arguments)), log_(std::move(log)) {}

ServerProcess::~ServerProcess() {
    Kill();
}

bool ServerProcess::Start() {
    std::vector<std::string> args = {binary_.string(), "--listen", "127.0.0.1:0"};
    args.insert(args.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Each start writes a fresh log, so the address line found is this start's.
    int log = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0)
        return false;
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test run that is itself killed (a time limit) takes its servers with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        ::execv(binary_.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(log);
    if (pid_ < 0)
        return false;
    port_ = WaitForPort();
    return port_ != 0;
}

void ServerProcess::Kill() {
    port_ = 0;
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

// Starting includes the schema check and a migration: allow for a slow, loaded machine.
unsigned short ServerProcess::WaitForPort() {
    static const std::regex address(R"(Listening on http://127\.0\.0\.1:(\d+))");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < end) {
        std::ifstream in(log_);
        std::stringstream text;
        text << in.rdbuf();
        std::smatch match;
        auto s = text.str();
        if (std::regex_search(s, match, address))
            return static_cast<unsigned short>(std::stoi(match[1]));
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;  // it ended before it listened
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

}  // namespace killtest
