#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace progression {

// Splits a text/event-stream body into events as its pieces arrive.
class EventStream {
  public:
    using Handler = std::function<void(const std::string& event, const std::string& data)>;
    explicit EventStream(Handler handler) : handler_(std::move(handler)) {}

    void Feed(std::string_view piece);

  private:
    void Line(std::string_view line);

    Handler handler_;
    std::string buffer_;
    std::string event_;
    std::string data_;
};

}  // namespace progression
