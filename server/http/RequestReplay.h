#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "http/Message.h"
#include "store/Store.h"

namespace server::http {

// A write retried by a client after a lost answer is applied once: a request with the client's
// "X-Request-Id" is run once per player and id, and a retry gets the first answer (marked
// "X-Request-Replayed: true"; "answer-lost" on the 409 of a write whose answer was lost). The
// id is recorded in the write's own transaction, so a retry after a server stop between the
// write and its kept answer finds the write applied.
class RequestReplay {
  public:
    static constexpr store::UnixTime kKeepSeconds = 24 * 3600;
    static constexpr std::size_t kMaxIdLength = 64;

    // The API's own error form: 400 for a bad id or one used for another request, 409 for a
    // write applied whose answer was lost.
    using Refusal = std::function<Response(unsigned status, const std::string& message)>;

    explicit RequestReplay(store::Store& store) : store_(store) {}

    // Runs the write for the caller unless its id ran already; requests without an id just run.
    Response Run(const std::string& playFabId, const Request& request,
                 const std::function<Response()>& write, const Refusal& refuse);

    // What tells a retry (same method, path and body) from another request under the same id.
    static std::string Fingerprint(const Request& request);

  private:
    using Key = std::pair<std::string, std::string>;
    // Holds the id while its request runs, so a retry arriving meanwhile waits for the answer.
    class Running {
      public:
        Running(RequestReplay& replay, Key key);
        ~Running();

      private:
        RequestReplay& replay_;
        Key key_;
    };
    Response Replay(const store::KeptReply& kept, const std::string& fingerprint,
                    const Refusal& refuse) const;

    store::Store& store_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::set<Key> running_;
};

}  // namespace server::http
