/*
 * Turns arbitrarily cut pieces of an event stream into whole events: Feed collects bytes until a
 * line is complete, and Line gathers its fields until a blank line hands them to the handler.
 */
#include "progression/EventStream.h"

namespace progression {

void EventStream::Feed(std::string_view piece) {
    buffer_.append(piece);
    std::size_t start = 0;
    for (std::size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string_view line(buffer_.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Line(line);
    }
    // The unfinished tail waits for the next piece: after "data: a\nda" the buffer keeps "da".
    buffer_.erase(0, start);
}

void EventStream::Line(std::string_view line) {
    if (line.empty()) {  // a blank line ends the event
        if (!event_.empty() || !data_.empty()) {
            const std::string event = event_.empty() ? "message" : event_;
            handler_(event, data_);
        }
        event_.clear();
        data_.clear();
        return;
    }
    if (line.front() == ':')
        return;  // comment
    const auto colon = line.find(':');
    std::string_view field = line.substr(0, colon);
    std::string_view value =
        colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ')
        value.remove_prefix(1);
    if (field == "event") {
        event_ = value;
    } else if (field == "data") {
        // Several data lines join with a newline: "data: a" and "data: b" give "a\nb".
        if (!data_.empty())
            data_ += '\n';
        data_ += value;
    }
}

}  // namespace progression
