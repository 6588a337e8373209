#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace loadgen {

// One keep-alive connection of a simulated player: POSTs of JSON, one at a time in the order
// asked, reconnecting after a broken connection.
class Connection : public std::enable_shared_from_this<Connection> {
  public:
    // status 0: the connection broke. sent: when the request went out (after earlier ones).
    using Done = std::function<void(unsigned status, const std::string& body,
                                    std::chrono::steady_clock::time_point sent)>;

    Connection(boost::asio::io_context& io, boost::asio::ip::tcp::endpoint endpoint)
        : socket_(io), endpoint_(endpoint) {}

    void Post(const std::string& target, const std::string& body, const std::string& ticket,
              Done done);
    void Close();

  private:
    struct Request {
        std::string bytes;
        Done done;
    };
    void Next();
    void Write();
    void Read();
    void Fail();

    boost::asio::ip::tcp::socket socket_;
    boost::asio::ip::tcp::endpoint endpoint_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::response_parser<boost::beast::http::string_body>> parser_;
    std::deque<Request> queue_;
    std::chrono::steady_clock::time_point sent_;
    bool busy_ = false;
    bool connected_ = false;
};

}  // namespace loadgen
