#pragma once

#include <atomic>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "HttpCall.h"

namespace killtest {

// The port of a live instance, preferring the given one; 0 while none is up.
using PortFinder = std::function<unsigned short(int preferred)>;

struct WriterCounts {
    int acknowledged = 0;
    int retried = 0;     // attempts without an answer, sent again under the same id
    int replayed = 0;    // retries answered with the kept first answer
    int answerLost = 0;  // retries told the write was applied but its answer lost
};

// One player writing known content: a counter object written with the profile version it
// expects (so a second application of one write would show), and a database record per write.
// Every write carries its own request id and is retried under it until it is answered.
class Writer {
  public:
    // idPrefix keeps the request ids of this program run apart from an earlier run's.
    Writer(int index, std::string idPrefix, PortFinder ports)
        : index_(index), idPrefix_(std::move(idPrefix)), ports_(std::move(ports)) {}

    // Logs in and takes up the counter where an earlier run on the same database left it.
    bool Login();
    // Writes until stop is set; finishes the write under way first.
    void Run(const std::atomic<bool>& stop);
    // Acknowledged writes not there now, and content that differs otherwise.
    struct Findings {
        std::vector<std::string> lost;
        std::vector<std::string> wrong;
    };
    Findings Check();

    const WriterCounts& Counts() const { return counts_; }
    // What went wrong since the last call: a refused write, a wrong answer.
    std::vector<std::string> TakeErrors() { return std::exchange(errors_, {}); }
    int Acknowledged() const { return acknowledged_.load(); }

  private:
    Answer Until(const Call& call, bool& retried);
    Call Authorized(std::string method, std::string target, std::string body) const;
    void WriteCounter(const std::string& id);
    void WriteRecord(const std::string& id, int seq);
    // An answer that tells the write is in: the first, a replay, or "applied, answer lost".
    bool Applied(const Answer& answer, bool retried);

    int index_;
    std::string idPrefix_;
    PortFinder ports_;
    std::string playFabId_, ticket_;
    nlohmann::json entity_;
    int seq_ = 0;
    int counter_ = 0;  // counter writes acknowledged: the profile version they leave
    std::vector<int> records_;
    WriterCounts counts_;
    std::atomic<int> acknowledged_{0};
    std::vector<std::string> errors_;
};

}  // namespace killtest
