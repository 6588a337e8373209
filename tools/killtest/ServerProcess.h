#pragma once

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace killtest {

// One checkers-server instance: started on a free loopback port, stopped with SIGKILL (the
// harshest end short of a power cut) and started again on the same database.
class ServerProcess {
  public:
    ServerProcess(std::filesystem::path binary, std::vector<std::string> arguments,
                  std::filesystem::path log);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts the server and waits for its address line; false when it did not come up.
    bool Start();
    void Kill();
    // The port it listens on; 0 while it is down.
    unsigned short Port() const { return port_; }
    const std::filesystem::path& Log() const { return log_; }

  private:
    unsigned short WaitForPort();

    std::filesystem::path binary_;
    std::vector<std::string> arguments_;
    std::filesystem::path log_;
    pid_t pid_ = -1;
    std::atomic<unsigned short> port_{0};
};

}  // namespace killtest
