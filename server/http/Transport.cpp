#include "http/Transport.h"

#include "http/BeastRequest.h"

#include <sys/resource.h>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <deque>
#include <filesystem>
#include <optional>

#include "engine/Log.h"

namespace server::http {
namespace {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr int kKeepAliveSeconds = 30;
// Once three quarters of the connections are taken, a connection quiet this long is closed.
constexpr auto kCrowdedIdle = std::chrono::seconds(5);
constexpr auto kLogInterval = std::chrono::seconds(10);

std::string Lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view StatusText(unsigned status) {
    auto reason = bhttp::obsolete_reason(static_cast<bhttp::status>(status));
    return std::string_view(reason.data(), reason.size());
}

// One connection's chain of reads and writes. All of it runs on the thread of its own
// io_context, so it needs no strand; other threads only post to it.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    // The slots of its quotas are held until the connection closes.
    Connection(tcp::socket socket, std::string remote, Transport::Shared& shared,
               std::vector<std::shared_ptr<void>> slots)
        : socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          workers_(shared.workers),
          service_(shared.service),
          limits_(shared.limits),
          all_(shared.all),
          waiting_(shared.queued),
          remote_(std::move(remote)),
          holds_(std::move(slots)) {}

    void Start() {
        net::dispatch(socket_.get_executor(), [self = shared_from_this()] {
            self->Touch();
            self->WatchIdle(std::chrono::seconds(self->limits_.idleSeconds));
            self->Read();
        });
    }

    // Change-stream output, from any thread.
    void Push(std::string text) {
        net::post(socket_.get_executor(), [self = shared_from_this(), text = std::move(text)] {
            if (!self->streaming_ || self->closed_ || self->behind_)
                return;
            // What waits behind the event being written counts; one large event alone is fine.
            if (!self->outbox_.empty() &&
                self->queued_ - self->outbox_.front().size() + text.size() >
                    self->limits_.maxStreamQueue)
                return self->FallBehind();
            self->Queue(std::move(text));
        });
    }
    bool IsOpen() const { return !closed_; }

  private:
    class Sink : public EventSink {
      public:
        explicit Sink(std::weak_ptr<Connection> c) : c_(std::move(c)) {}
        void Send(std::string text) override {
            if (auto c = c_.lock())
                c->Push(std::move(text));
        }
        bool Open() const override {
            auto c = c_.lock();
            return c && c->IsOpen();
        }

      private:
        std::weak_ptr<Connection> c_;
    };

    void Touch() { lastActivity_ = std::chrono::steady_clock::now(); }

    // One timer per connection, re-armed every few seconds rather than per request: a
    // connection with no request for the idle period is closed, and sooner once the connections
    // near their cap.
    void WatchIdle(std::chrono::steady_clock::duration after) {
        timer_.expires_after(std::min<std::chrono::steady_clock::duration>(after, kCrowdedIdle));
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_ || self->streaming_)
                return;
            auto idle = self->IdleLimit();
            auto quiet = std::chrono::steady_clock::now() - self->lastActivity_;
            if (!self->busy_ && quiet >= idle)
                return self->Close();
            self->WatchIdle(self->busy_ ? idle : idle - quiet);
        });
    }

    std::chrono::steady_clock::duration IdleLimit() const {
        std::chrono::steady_clock::duration idle = std::chrono::seconds(limits_.idleSeconds);
        bool crowded = all_.Limit() > 0 && all_.Total() * 4 >= all_.Limit() * 3;
        return crowded ? std::min(idle, std::chrono::steady_clock::duration(kCrowdedIdle)) : idle;
    }

    void Read() {
        busy_ = false;
        parser_.emplace();
        parser_->body_limit(limits_.maxBody);
        parser_->header_limit(static_cast<std::uint32_t>(limits_.maxHeader));
        bhttp::async_read_header(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnHeader(ec); });
    }

    // A client that waits for leave before sending its body (libcurl does so for larger bodies)
    // is told to go on at once instead of after its own time-out.
    void OnHeader(beast::error_code ec) {
        if (ec)
            return OnRead(ec);
        if (beast::iequals(parser_->get()[bhttp::field::expect], "100-continue")) {
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            net::async_write(socket_, net::buffer(kContinue),
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                 if (ec)
                                     return self->Close();
                                 self->ReadBody();
                             });
            return;
        }
        ReadBody();
    }

    void ReadBody() {
        bhttp::async_read(
            socket_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        busy_ = true;
        Touch();
        if (ec == bhttp::error::body_limit)
            return Fail(413, "request body too large");
        if (ec == bhttp::error::header_limit)
            return Fail(431, "request header too large");
        if (ec == bhttp::error::end_of_stream || ec == net::error::operation_aborted ||
            ec == net::error::connection_reset || ec == net::error::eof || closed_)
            return Close();
        if (ec)
            return Fail(400, "malformed request");

        auto& raw = parser_->get();
        keepAlive_ = raw.keep_alive();
        version_ = raw.version();
        Request request;
        if (!ToRequest(parser_->release(), remote_, request))
            return Fail(400, "malformed request target");

        if (service_.Later(request))
            return ServeLater(request);
        if (service_.Blocking(request))
            return Queue(std::move(request));
        Write(Serve(request));
    }

    void ServeLater(const Request& request) {
        auto reply = [self = shared_from_this()](Response response) {
            net::post(self->socket_.get_executor(),
                      [self, response = std::move(response)]() mutable {
                          self->Write(std::move(response));
                      });
        };
        try {
            service_.ServeLater(request, std::move(reply));
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("[Server] request failed: ") + e.what());
            Write(Response::Json(500, R"({"error":"internal error"})"));
        }
    }

    // Blocking calls wait for a worker in one queue, first come first served. A connection has
    // at most one call in it, so each gets its turn however many others there are; a call that
    // finds the queue full, or waited too long in it, is answered busy instead of served late.
    void Queue(Request request) {
        if (waiting_.fetch_add(1) >= limits_.maxQueued) {
            --waiting_;
            return Write(Busy(request));
        }
        net::post(workers_, [self = shared_from_this(), request = std::move(request),
                             since = std::chrono::steady_clock::now()] {
            --self->waiting_;
            auto response = std::chrono::steady_clock::now() - since > self->limits_.maxQueueWait
                                ? self->Busy(request)
                                : self->Serve(request);
            net::post(self->socket_.get_executor(),
                      [self, response = std::move(response)]() mutable {
                          self->Write(std::move(response));
                      });
        });
    }

    Response Busy(const Request& request) {
        auto response = service_.Busy(request);
        response.headers.emplace_back("Retry-After", "1");
        return response;
    }

    Response Serve(const Request& request) {
        try {
            return service_.Serve(request);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("[Server] request failed: ") + e.what());
            return Response::Json(500, R"({"error":"internal error"})");
        }
    }

    void Fail(unsigned status, const char* text) {
        keepAlive_ = false;
        Write(Response::Json(status, std::string(R"({"error":")") + text + "\"}"));
    }

    // The head is written by hand: the general message serializer cost more than the rest of
    // a cached read together.
    void Write(Response response) {
        if (closed_)
            return;
        if (response.stream)
            return StartStream(std::move(response));
        head_ = version_ == 10 ? "HTTP/1.0 " : "HTTP/1.1 ";
        head_ += std::to_string(response.status);
        head_ += ' ';
        head_ += StatusText(response.status);
        head_ += "\r\nServer: checkers-server\r\nContent-Type: ";
        head_ += response.contentType;
        head_ += "\r\n";
        for (auto& [name, value] : response.headers)
            head_.append(name).append(": ").append(value).append("\r\n");
        head_ += "Content-Length: ";
        head_ += std::to_string(response.body.size());
        head_ += "\r\n";
        if (!keepAlive_)
            head_ += "Connection: close\r\n";
        else if (version_ == 10)
            head_ += "Connection: keep-alive\r\n";
        head_ += "\r\n";
        body_ = std::move(response.body);
        net::async_write(socket_, std::array{net::buffer(head_), net::buffer(body_)},
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             self->Touch();
                             if (ec)
                                 return self->Close();
                             if (!self->keepAlive_)
                                 return self->Linger();
                             self->Read();
                         });
    }

    // A change stream: the header, then events until either side closes.
    void StartStream(Response response) {
        streaming_ = true;
        std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                           std::string(StatusText(response.status)) +
                           "\r\nContent-Type: text/event-stream\r\nCache-Control: no-cache\r\n"
                           "Connection: close\r\n\r\n";
        for (auto& hold : response.holds)
            holds_.push_back(std::move(hold));
        Queue(std::move(head));
        // The hub holds sinks weakly; the connection keeps its own alive while it lives.
        sink_ = std::make_shared<Sink>(weak_from_this());
        response.stream(sink_);
        DiscardUntilClosed();
        KeepAlive();
    }

    void Queue(std::string text) {
        queued_ += text.size();
        outbox_.push_back(std::move(text));
        if (outbox_.size() == 1)
            WriteNext();
    }

    void WriteNext() {
        net::async_write(socket_, net::buffer(outbox_.front()),
                         [self = shared_from_this()](beast::error_code ec, std::size_t) {
                             if (ec)
                                 return self->Close();
                             self->queued_ -= self->outbox_.front().size();
                             self->outbox_.pop_front();
                             if (!self->outbox_.empty())
                                 self->WriteNext();
                             else if (self->behind_)
                                 self->Close();
                         });
    }

    // The events not yet being written are dropped at once and the reader is told why; a
    // reader that does not take even that within a while is cut off (the socket is all it
    // still holds).
    void FallBehind() {
        behind_ = true;
        for (auto it = std::next(outbox_.begin()); it != outbox_.end(); ++it)
            queued_ -= it->size();
        outbox_.erase(std::next(outbox_.begin()), outbox_.end());
        Queue("event: cancel\ndata: \"The stream fell too far behind\"\n\n");
        timer_.expires_after(std::chrono::seconds(limits_.behindGraceSeconds));
        timer_.async_wait([self = shared_from_this()](beast::error_code) { self->Close(); });
    }

    // Reads and drops whatever the peer sends until it closes. On a stream the peer sends
    // nothing, so a finished read means it went away.
    void DiscardUntilClosed() {
        socket_.async_read_some(net::buffer(peek_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (ec)
                                        return self->Close();
                                    self->DiscardUntilClosed();
                                });
    }

    void KeepAlive() {
        timer_.expires_after(std::chrono::seconds(kKeepAliveSeconds));
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec || self->closed_ || self->behind_)
                return;
            self->Push("event: keep-alive\ndata: null\n\n");
            self->KeepAlive();
        });
    }

    // Closing with unread request bytes would reset the connection and could destroy the answer
    // before the client reads it; so stop sending, discard what still comes for a moment, then
    // close.
    void Linger() {
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_send, ec);
        timer_.expires_after(std::chrono::seconds(2));
        timer_.async_wait([self = shared_from_this()](beast::error_code) { self->Close(); });
        DiscardUntilClosed();
    }

    void Close() {
        if (closed_)
            return;
        closed_ = true;
        holds_.clear();
        timer_.cancel();
        beast::error_code ec;
        socket_.shutdown(tcp::socket::shutdown_both, ec);
        socket_.close(ec);
    }

    tcp::socket socket_;
    net::steady_timer timer_;
    beast::flat_buffer buffer_;
    std::optional<bhttp::request_parser<bhttp::string_body>> parser_;
    std::string head_, body_;  // of the answer being written
    net::thread_pool& workers_;
    Service& service_;
    TransportLimits limits_;
    Quota all_;
    std::atomic<std::size_t>& waiting_;  // blocking calls of all connections waiting for a worker
    std::string remote_;
    std::chrono::steady_clock::time_point lastActivity_;
    bool busy_ = false;  // a request is being answered
    bool keepAlive_ = true;
    unsigned version_ = 11;
    bool streaming_ = false;
    bool closed_ = false;
    std::deque<std::string> outbox_;
    std::size_t queued_ = 0;                    // bytes in outbox_
    bool behind_ = false;                       // the stream overflowed and is closing
    std::vector<std::shared_ptr<void>> holds_;  // quota slots, given back at close
    std::shared_ptr<EventSink> sink_;
    char peek_[64];
};

}  // namespace

bool ToRequest(bhttp::request<bhttp::string_body>&& raw, const std::string& remote, Request& out) {
    out.method = std::string(raw.method_string());
    out.remote = remote;
    auto target = raw.target();
    if (!ParseTarget(std::string_view(target.data(), target.size()), out.path, out.query))
        return false;
    for (auto& field : raw) {
        auto name = field.name_string();
        auto value = field.value();
        out.headers[Lower(std::string_view(name.data(), name.size()))] =
            std::string(value.data(), value.size());
    }
    out.body = std::move(raw.body());
    return true;
}

bool ParseTarget(std::string_view target, std::string& path,
                 std::map<std::string, std::string>& query) {
    if (target.empty() || target[0] != '/')
        return false;
    auto mark = target.find('?');
    if (!DecodeUrl(target.substr(0, mark), path, false))
        return false;
    if (path.find('\0') != std::string::npos)
        return false;
    if (mark == std::string_view::npos)
        return true;
    std::string_view rest = target.substr(mark + 1);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t amp = rest.find('&', start);
        std::string_view pair =
            rest.substr(start, amp == std::string_view::npos ? amp : amp - start);
        if (!pair.empty()) {
            auto eq = pair.find('=');
            std::string key, value;
            if (!DecodeUrl(pair.substr(0, eq), key, true))
                return false;
            if (eq != std::string_view::npos && !DecodeUrl(pair.substr(eq + 1), value, true))
                return false;
            query[key] = value;
        }
        if (amp == std::string_view::npos)
            break;
        start = amp + 1;
    }
    return true;
}

Transport::Transport(std::vector<net::io_context*> contexts, net::thread_pool& workers,
                     Service& service, TransportLimits limits)
    : contexts_(std::move(contexts)),
      shared_{workers, service, limits,
              Quota(limits.maxConnections ? std::min(limits.maxConnections, DescriptorRoom())
                                          : DescriptorRoom())},
      acceptor_(*contexts_.front()),
      acceptPause_(*contexts_.front()),
      byAddress_(std::min(limits.maxConnectionsPerAddress, shared_.all.Limit())),
      acceptErrors_(kLogInterval),
      refusals_(kLogInterval) {}

Transport::~Transport() {
    Close();
}

unsigned short Transport::Listen(const std::string& address, unsigned short port) {
    tcp::endpoint endpoint(net::ip::make_address(address), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(net::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen(net::socket_base::max_listen_connections);
    Accept();
    return acceptor_.local_endpoint().port();
}

void Transport::Close() {
    beast::error_code ec;
    acceptor_.close(ec);
    acceptPause_.cancel();
}

// Connections are dealt out to the threads' io_contexts in turn.
void Transport::Accept() {
    auto& context = *contexts_[next_++ % contexts_.size()];
    acceptor_.async_accept(context, [this](beast::error_code ec, tcp::socket socket) {
        if (ec == net::error::operation_aborted || !acceptor_.is_open())
            return;
        if (!ec) {
            Admit(std::move(socket));
            return Accept();
        }
        AcceptFailed(ec);
        acceptPause_.expires_after(std::chrono::milliseconds(100));
        acceptPause_.async_wait([this](beast::error_code waited) {
            if (!waited && acceptor_.is_open())
                Accept();
        });
    });
}

// A connection over a cap is closed at once: cheaper than leaving it in the backlog, and the
// peer learns at once that it should come back later.
void Transport::Admit(tcp::socket socket) {
    beast::error_code ec;
    auto endpoint = socket.remote_endpoint(ec);
    std::string remote = ec ? std::string() : endpoint.address().to_string();
    auto slot = shared_.all.Take("");
    auto own = slot ? byAddress_.Take(remote) : nullptr;
    if (!own) {
        if (auto held = refusals_.Pass())
            engine::Log::Warning("[Server] connection refused: too many connections" +
                                 (*held ? " (" + std::to_string(*held) + " more since)" : ""));
        socket.close(ec);
        return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    std::make_shared<Connection>(std::move(socket), std::move(remote), shared_,
                                 std::vector<std::shared_ptr<void>>{slot, own})
        ->Start();
}

void Transport::AcceptFailed(const beast::error_code& ec) {
    if (auto held = acceptErrors_.Pass())
        engine::Log::Warning("[Server] accept failed: " + ec.message() +
                             (*held ? " (" + std::to_string(*held) + " more since)" : ""));
}

std::size_t DescriptorRoom() {
    constexpr std::size_t kMargin = 64;
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 1 << 16;
    std::error_code ec;
    std::size_t open = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++open;
    auto soft = static_cast<std::size_t>(limit.rlim_cur);
    auto free = soft > open ? soft - open : 0;
    return std::max<std::size_t>(1, free - std::min(kMargin, free / 2));
}

}  // namespace server::http
