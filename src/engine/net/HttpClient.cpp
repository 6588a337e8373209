/*
 * Runs HTTP requests through libcurl and brings their results back to one dispatcher. A request
 * becomes a Transfer, which sets up an easy handle and is queued on one of the client's
 * TransferLoop workers; the worker drives it, fills in the response and posts a closure that calls
 * the caller's function. Blocking requests run the same Transfer on the calling thread instead.
 * Two shared flags, one per client and one per stream, are tested by the worker and again inside
 * the posted closure, so a callback is skipped once its owner has gone.
 */
#include "engine/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include "engine/Log.h"

namespace engine {
namespace {

// The client's constructor and SendBlocking both call this before they create a handle, since the
// global setup has to come first. call_once also holds back a second thread until the first has
// finished.
void InitCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, and a plain char above
               // 127 can be negative, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The result is a view into the caller's buffer, so OnHeader copies it into a string before
// libcurl reuses that memory. Text made only of white space comes back empty.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

using Flag = std::shared_ptr<std::atomic<bool>>;

Flag MakeFlag(bool value) {
    return std::make_shared<std::atomic<bool>>(value);
}

// The callbacks of a streamed request, shared by every piece posted to the dispatcher.
struct StreamSink {
    std::function<void(std::string)> onData;
    HttpClient::Completion onEnd;
    std::atomic<bool> open{true};  // cleared when the stream handle is destroyed
};

// One request with its easy handle and the answer it fills in. Lives on one thread at a time.
struct Transfer {
    HttpRequest request;
    HttpResponse response;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    bool tooLong = false;  // the answer passed the request's maxBody

    // Set for posted transfers: where the answer goes.
    Dispatcher* dispatcher = nullptr;
    Flag clientAlive;
    HttpClient::Completion completion;
    std::shared_ptr<StreamSink> stream;

    // curl_easy_init can return null, so whoever makes a transfer has to test easy before calling
    // Setup.
    explicit Transfer(HttpRequest r) : request(std::move(r)), easy(curl_easy_init()) {}
    ~Transfer() {
        if (easy)
            curl_easy_cleanup(easy);
        if (headerList)
            curl_slist_free_all(headerList);
    }
    // libcurl keeps the address of this object, its error buffer and its request body, so a
    // transfer must stay where it was created. The loops therefore pass it on by unique_ptr.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Reads clientAlive without a null test, so it must not be reached for a blocking transfer,
    // which has none. OnBody asks only for streams, and the loops hold only transfers made by a
    // client.
    bool Cancelled() const { return !*clientAlive || (stream && !stream->open); }

    // Only a 2xx body is passed on piece by piece. The body of, say, a 404 is collected in the
    // response like that of a plain request, so onEnd receives the server's error text.
    bool StreamingBody() const {
        if (!stream)
            return false;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        return status >= 200 && status < 300;
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (self->StreamingBody()) {
            if (self->Cancelled())
                return CURL_WRITEFUNC_ERROR;
            // libcurl's buffer is valid only during this call, so the piece is copied. The closure
            // shares ownership of the sink and the flag because it may run after the transfer, the
            // handle or the client is gone.
            self->dispatcher->Post([sink = self->stream, alive = self->clientAlive,
                                    piece = std::string(data, bytes)]() mutable {
                if (*alive && sink->open && sink->onData)
                    sink->onData(std::move(piece));
            });
        } else if (self->request.maxBody &&
                   self->response.body.size() + bytes > self->request.maxBody) {
            // Stops the transfer; Complete names the reason.
            self->tooLong = true;
            // Any return value other than the number of bytes offered makes libcurl abort. With
            // maxBody 1000 and 900 bytes held, a piece of 100 is still accepted, while one of 101
            // ends the transfer.
            return 0;
        } else {
            self->response.body.append(data, bytes);
        }
        return bytes;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        std::string_view line(data, bytes);
        if (line.starts_with("HTTP/")) {
            // A new answer (after a redirect or a 100): forget the previous one.
            self->response.headers.clear();
            self->response.body.clear();
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            self->response.headers.emplace_back(std::string(Trim(line.substr(0, colon))),
                                                std::string(Trim(line.substr(colon + 1))));
        }
        return bytes;
    }

    // Needs a non-null easy handle, and the stream member must already be set, because it decides
    // the kind of time-out and the Accept header.
    void Setup() {
        curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
        // Keeps libcurl from using signals for its time-outs, which would not work with transfers
        // on several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Loopback (the embedded backend) never goes through a proxy.
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1,::1");
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);

        // libcurl reads a total time-out of 0 as no limit, so zero and negative values become 1
        // ms.
        const long timeoutMs =
            static_cast<long>(std::max<std::int64_t>(1, request.timeout.count()));
        // A stream stays open as long as the server keeps it; only reaching it is timed.
        curl_easy_setopt(easy, stream ? CURLOPT_CONNECTTIMEOUT_MS : CURLOPT_TIMEOUT_MS, timeoutMs);

        if (request.method == "GET") {
            curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
        } else if (request.method == "HEAD") {
            // A HEAD answer announces a length but carries no body; without this option libcurl
            // would wait for one.
            curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        } else {
            if (request.method == "POST") {
                curl_easy_setopt(easy, CURLOPT_POST, 1L);
            } else {
                // Replaces only the method word. Beneath it the request behaves like a GET, or
                // like a POST once the body is set below.
                curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
            }
            // An empty POST needs these options too, or libcurl would ask its read callback for
            // the body. The explicit size lets a body contain zero bytes, and since the data is
            // not copied, request.body must not change while the transfer runs.
            if (request.method == "POST" || !request.body.empty()) {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(request.body.size()));
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
            }
        }

        bool hasAccept = false;
        for (const auto& [name, value] : request.headers) {
            // An Accept header from the caller, in any letter case, takes the place of the
            // event-stream default below.
            hasAccept = hasAccept || EqualsIgnoringCase(name, "Accept");
            headerList = curl_slist_append(headerList, (name + ": " + value).c_str());
        }
        if (stream && !hasAccept)
            headerList = curl_slist_append(headerList, "Accept: text/event-stream");
        headerList = curl_slist_append(headerList, "Expect:");  // no 100-continue round trip
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    }

    void Complete(CURLcode result) {
        curl_off_t micros = 0;
        curl_easy_getinfo(easy, CURLINFO_TOTAL_TIME_T, &micros);
        // Whole milliseconds, rounded down: 12999 microseconds become 12.
        response.elapsed = std::chrono::milliseconds(micros / 1000);
        // Any HTTP status counts as an answer, so a 404 ends here with an empty error and
        // Answered() is true.
        if (result == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            response.status = static_cast<int>(status);
            return;
        }
        response.status = 0;
        response.timedOut = result == CURLE_OPERATION_TIMEDOUT;
        // After the maxBody stop libcurl only knows of a write error, so tooLong is tested first.
        // The error buffer is more specific than the general text for the code, but can be empty.
        // The error must not stay empty, since Answered() relies on it.
        response.error = tooLong
                             ? "answer longer than " + std::to_string(request.maxBody) + " bytes"
                         : errorBuffer[0] ? errorBuffer
                                          : curl_easy_strerror(result);
        response.body.clear();
    }

    // Hands the answer to the dispatcher; dropped there when the client or stream is gone.
    void Deliver() {
        if (stream) {
            dispatcher->Post(
                [sink = stream, alive = clientAlive, r = std::move(response)]() mutable {
                    if (*alive && sink->open && sink->onEnd)
                        sink->onEnd(std::move(r));
                });
        } else {
            // The completion moves into the closure and takes its InFlightMark along. The request
            // therefore counts as in flight until the dispatcher has run or discarded the closure,
            // which leaves no gap for code that watches InFlight and the dispatcher's queue
            // together.
            dispatcher->Post([done = std::move(completion), alive = clientAlive,
                              r = std::move(response)]() mutable {
                if (*alive && done)
                    done(std::move(r));
            });
        }
    }
};

// A worker thread driving any number of transfers at once through one multi handle, so that
// long-lived streams never hold up other requests.
class TransferLoop {
  public:
    TransferLoop() : multi_(curl_multi_init()) {
        // Started in the body, once the multi handle and the other members exist, because Run uses
        // them at once.
        thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
    // The order matters: the wakeup ends a poll that could otherwise last a second, and the join
    // guarantees that Run has detached its easy handles. Only then may the transfers be freed, and
    // the multi handle after them.
    ~TransferLoop() {
        thread_.request_stop();
        curl_multi_wakeup(multi_);
        thread_.join();
        active_.clear();
        incoming_.clear();
        curl_multi_cleanup(multi_);
    }
    TransferLoop(const TransferLoop&) = delete;
    TransferLoop& operator=(const TransferLoop&) = delete;

    // Callable from any thread. A multi handle must not be used by two threads at once, so the
    // transfer is only queued here and the worker attaches it. A wakeup sent while the worker is
    // not polling makes its next poll return at once, so none is lost.
    void Add(std::unique_ptr<Transfer> transfer) {
        {
            std::lock_guard lock(mutex_);
            incoming_.push_back(std::move(transfer));
        }
        Wakeup();
    }
    void Wakeup() { curl_multi_wakeup(multi_); }

  private:
    void Run(std::stop_token stop) {
        while (!stop.stop_requested()) {
            {
                std::lock_guard lock(mutex_);
                for (auto& transfer : incoming_) {
                    curl_multi_add_handle(multi_, transfer->easy);
                    active_.emplace(transfer->easy, std::move(transfer));
                }
                incoming_.clear();
            }
            for (auto it = active_.begin(); it != active_.end();) {
                // A cancelled transfer is dropped without Complete or Deliver. It has to leave the
                // multi handle before erase, which destroys its easy handle.
                if (it->second->Cancelled()) {
                    curl_multi_remove_handle(multi_, it->first);
                    it = active_.erase(it);
                } else {
                    ++it;
                }
            }
            int running = 0;
            // Moves every attached transfer as far as it can go without blocking. Finished ones
            // are then collected from the message queue.
            curl_multi_perform(multi_, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
                if (msg->msg != CURLMSG_DONE)
                    continue;
                auto it = active_.find(msg->easy_handle);
                if (it == active_.end())
                    continue;
                // The message is no longer valid after curl_multi_remove_handle, so its result is
                // copied first.
                const CURLcode result = msg->data.result;
                curl_multi_remove_handle(multi_, it->first);
                auto transfer = std::move(it->second);
                active_.erase(it);
                transfer->Complete(result);
                // Saves a useless post. The closure tests the flags again, since the owner may go
                // between posting and running.
                if (!transfer->Cancelled())
                    transfer->Deliver();
            }
            // Sleeps until a socket is ready, a libcurl timer is due, Wakeup is called or a second
            // has passed.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (auto& [easy, transfer] : active_)
            curl_multi_remove_handle(multi_, easy);
    }

    CURLM* multi_;
    // Guards incoming_ only. active_ belongs to the worker until the join.
    std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> incoming_;
    // Run by the worker; what is left is freed after the join, on the thread that ends the loop.
    std::map<CURL*, std::unique_ptr<Transfer>> active_;
    std::jthread thread_;  // last: it runs on the members above
};

// Holds the loop weakly, so a handle that outlives its client neither keeps the worker running nor
// wakes a loop that is gone. The callbacks have no lock: posted closures read them on the
// dispatcher's thread, which is why the handle must be destroyed there.
class CurlStream final : public HttpStream {
  public:
    CurlStream(std::shared_ptr<StreamSink> sink, std::weak_ptr<TransferLoop> loop)
        : sink_(std::move(sink)), loop_(std::move(loop)) {}
    ~CurlStream() override {
        sink_->open = false;
        // The callbacks go here, on the caller's thread, not wherever the transfer ends.
        sink_->onData = nullptr;
        sink_->onEnd = nullptr;
        // Lets the worker notice the closed stream now and not only when its poll runs out.
        if (auto loop = loop_.lock())
            loop->Wakeup();
    }

  private:
    std::shared_ptr<StreamSink> sink_;
    std::weak_ptr<TransferLoop> loop_;
};

// Counts one request from Send until its completion has run or was dropped with the client.
class InFlightMark {
  public:
    explicit InFlightMark(std::shared_ptr<std::atomic<std::size_t>> count)
        : count_(std::move(count)) {
        ++*count_;
    }
    ~InFlightMark() { --*count_; }
    InFlightMark(const InFlightMark&) = delete;
    InFlightMark& operator=(const InFlightMark&) = delete;

  private:
    std::shared_ptr<std::atomic<std::size_t>> count_;
};

}  // namespace

std::string HttpResponse::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // With repeated headers the first one wins. A header with an empty value looks the same as
        // a missing one.
        if (EqualsIgnoringCase(key, name))
            return value;
    }
    return {};
}

struct HttpClient::Impl {
    Dispatcher* dispatcher;
    // This flag and the counter are shared, not plain members, because posted closures can outlive
    // the client.
    Flag alive = MakeFlag(true);
    std::shared_ptr<std::atomic<std::size_t>> inFlight =
        std::make_shared<std::atomic<std::size_t>>(0);
    std::vector<std::shared_ptr<TransferLoop>> loops;
    std::atomic<std::size_t> next{0};

    // Takes the loops in turn: with two workers, 0, 1, 0, 1. The constructor creates at least one
    // loop, so the modulo never divides by zero.
    std::shared_ptr<TransferLoop>& PickLoop() { return loops[next++ % loops.size()]; }

    std::unique_ptr<Transfer> MakeTransfer(HttpRequest request) {
        auto transfer = std::make_unique<Transfer>(std::move(request));
        transfer->dispatcher = dispatcher;
        transfer->clientAlive = alive;
        return transfer;
    }
};

HttpClient::HttpClient(Dispatcher& dispatcher, int workers) : impl_(std::make_unique<Impl>()) {
    InitCurlOnce();
    impl_->dispatcher = &dispatcher;
    for (int i = 0; i < std::max(1, workers); ++i) {
        impl_->loops.push_back(std::make_shared<TransferLoop>());
    }
}

HttpClient::~HttpClient() {
    *impl_->alive = false;  // completions already posted are dropped when they run
    // Must follow the flag, so that answers finished while the workers stop are dropped as well.
    // Each loop's destructor waits for its thread.
    impl_->loops.clear();   // stops the workers; pending transfers end without completion
}

HttpClient& HttpClient::Shared() {
    static HttpClient client;
    return client;
}

std::size_t HttpClient::InFlight() const {
    return *impl_->inFlight;
}

Dispatcher& HttpClient::CompletionDispatcher() const {
    return *impl_->dispatcher;
}

void HttpClient::Send(HttpRequest request, Completion completion) {
    auto transfer = impl_->MakeTransfer(std::move(request));
    // std::function needs a copyable callable and InFlightMark cannot be copied, so the mark sits
    // in a shared_ptr. It is counted here, before Send returns.
    transfer->completion =
        [done = std::move(completion),
         mark = std::make_shared<InFlightMark>(impl_->inFlight)](HttpResponse response) {
            if (done)
                done(std::move(response));
        };
    if (!transfer->easy) {
        transfer->response.error = "could not create a transfer";
        // Even this failure goes through the dispatcher, so a completion is not called from within
        // Send itself.
        transfer->Deliver();
        return;
    }
    transfer->Setup();
    impl_->PickLoop()->Add(std::move(transfer));
}

// Uses no client, dispatcher or cancel flag; the time-out and maxBody apply as they do for Send.
HttpResponse HttpClient::SendBlocking(const HttpRequest& request) {
    InitCurlOnce();
    Transfer transfer(request);
    if (!transfer.easy) {
        transfer.response.error = "could not create a transfer";
        return transfer.response;
    }
    transfer.Setup();
    transfer.Complete(curl_easy_perform(transfer.easy));
    return std::move(transfer.response);
}

std::unique_ptr<HttpStream> HttpClient::OpenStream(HttpRequest request,
                                                   std::function<void(std::string)> onData,
                                                   Completion onEnd) {
    auto transfer = impl_->MakeTransfer(std::move(request));
    // Has to be in place before Setup and before any Deliver, as both act differently for a
    // stream. No InFlightMark is made, so streams are not counted.
    transfer->stream = std::make_shared<StreamSink>();
    transfer->stream->onData = std::move(onData);
    transfer->stream->onEnd = std::move(onEnd);
    auto& loop = impl_->PickLoop();
    auto handle = std::make_unique<CurlStream>(transfer->stream, loop);
    if (!transfer->easy) {
        transfer->response.error = "could not create a transfer";
        transfer->Deliver();
        // The caller still gets a handle, and onEnd reports the error later if that handle is
        // kept.
        return handle;
    }
    transfer->Setup();
    loop->Add(std::move(transfer));
    return handle;
}

}  // namespace engine
