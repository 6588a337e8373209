#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Dispatcher.h"

namespace engine {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    std::chrono::milliseconds timeout{10000};
    // A longer answer is cut off and fails with an error; 0 allows any length.
    std::size_t maxBody = 0;
    // Off: a redirect is the answer, so nothing comes from another address than the one asked.
    bool followRedirects = true;
};

struct HttpResponse {
    int status = 0;  // 0 when no answer came
    std::string body;
    std::string error;  // why no answer came (time-out, refused, ...); empty when one came
    HttpHeaders headers;
    bool timedOut = false;                 // no answer within the request's time-out
    std::chrono::milliseconds elapsed{0};  // from sending to the end of the answer

    bool Answered() const { return error.empty(); }
    std::string Header(std::string_view name) const;  // case-insensitive; empty when absent
};

// A running streamed request (text/event-stream); destroying it (on the dispatcher's thread)
// stops the stream.
class HttpStream {
  public:
    virtual ~HttpStream() = default;
};

// HTTP over libcurl on worker threads. Completions run on the dispatcher's thread, so callers on
// the main thread never see a worker. Destroying the client cancels what is still pending; their
// completions are not called.
class HttpClient {
  public:
    using Completion = std::function<void(HttpResponse)>;

    explicit HttpClient(Dispatcher& dispatcher = Dispatcher::Main(), int workers = 2);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The client the running program shares.
    static HttpClient& Shared();

    void Send(HttpRequest request, Completion completion);
    // Requests sent whose completion has not run yet (streams not counted). Any thread.
    std::size_t InFlight() const;
    // Where completions run.
    Dispatcher& CompletionDispatcher() const;

    // Blocking form for tools and tests; runs on the calling thread.
    static HttpResponse SendBlocking(const HttpRequest& request);

    // Streams the response body: onData gets each received piece in order (on the dispatcher's
    // thread), onEnd the final response (status, error) once the stream closes for any reason
    // other than the handle being destroyed.
    [[nodiscard]] std::unique_ptr<HttpStream> OpenStream(HttpRequest request,
                                                         std::function<void(std::string)> onData,
                                                         Completion onEnd);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
