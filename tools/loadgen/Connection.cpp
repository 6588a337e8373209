/*
 * Sends queued POST requests over one socket, one at a time, and reports each outcome through its
 * callback. Next takes the front request through connect, Write and Read; the callback runs and
 * Next is called again, until the queue is empty and busy_ drops. An error in any step goes to
 * Fail, which reports status 0. Each handler holds a shared_ptr to the object, so it must be owned
 * by one before Post is called.
 */
#include "Connection.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/write.hpp>

namespace loadgen {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace net = boost::asio;

void Connection::Post(const std::string& target, const std::string& body, const std::string& ticket,
                      Done done) {
    std::string bytes = "POST " + target +
                        " HTTP/1.1\r\nHost: load\r\nContent-Type: application/json\r\n"
                        "Content-Length: " +
                        std::to_string(body.size()) + "\r\n";
    if (!ticket.empty())
        bytes += "X-Authorization: " + ticket + "\r\n";
    bytes += "\r\n" + body;
    queue_.push_back({std::move(bytes), std::move(done)});
    if (!busy_)
        Next();
}

void Connection::Close() {
    beast::error_code ec;
    socket_.close(ec);
    queue_.clear();
}

void Connection::Next() {
    if (queue_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    if (connected_)
        return Write();
    socket_.async_connect(endpoint_, [self = shared_from_this()](beast::error_code ec) {
        if (ec)
            return self->Fail();
        self->connected_ = true;
        self->socket_.set_option(net::ip::tcp::no_delay(true));
        self->Write();
    });
}

void Connection::Write() {
    // Taken here rather than in Post, so time spent queued or connecting is not counted.
    sent_ = std::chrono::steady_clock::now();
    // The buffer only points at the bytes, so the request stays in the queue while it is written;
    // adding to the end of a deque does not move it.
    net::async_write(socket_, net::buffer(queue_.front().bytes),
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                         if (ec)
                             return self->Fail();
                         self->Read();
                     });
}

void Connection::Read() {
    // A parser serves a single message, so each answer gets a new one.
    parser_.emplace();
    parser_->body_limit(1024 * 1024);
    bhttp::async_read(socket_, buffer_, *parser_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                          if (ec)
                              return self->Fail();
                          // Taken off the queue before the callback, which may itself call Post:
                          // busy_ is still true then, so the new request is only queued.
                          auto request = std::move(self->queue_.front());
                          self->queue_.pop_front();
                          auto& reply = self->parser_->get();
                          if (!reply.keep_alive())
                              self->Close();
                          // reply lives inside parser_, so the callback must run before Next can
                          // lead to a new parser.
                          request.done(reply.result_int(), reply.body(), self->sent_);
                          self->Next();
                      });
}

// The request in flight fails; the next one opens a new connection.
void Connection::Fail() {
    beast::error_code ec;
    socket_.close(ec);
    connected_ = false;
    // Leftover bytes of a broken answer would otherwise be read as the start of the next one.
    buffer_.clear();
    // Close may have emptied the queue while an operation was pending, so there may be no request
    // left to report.
    if (queue_.empty()) {
        busy_ = false;
        return;
    }
    auto request = std::move(queue_.front());
    queue_.pop_front();
    request.done(0, "", sent_);
    Next();
}

}  // namespace loadgen
