/*
 * Pushes a node's value to its open event streams. Subscribe registers a sink and sends the first
 * value; Changed reads the store again, so it must be called after the write.
 */
#include "db/ChangeHub.h"

#include <algorithm>

#include "db/TreePath.h"

namespace server::db {

// Compact output keeps the JSON on one line, as a "data:" line ends at a line break. The value 5
// gives {"data":5,"path":"/"}.
std::string PutEvent(const nlohmann::json& value) {
    nlohmann::json data = {{"path", "/"}, {"data", value}};
    return "event: put\ndata: " +
           data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
}

void ChangeHub::Subscribe(const std::string& path, std::shared_ptr<http::EventSink> sink) {
    std::lock_guard lock(mutex_);
    streams_[path].push_back(sink);
    sink->Send(PutEvent(store_.ReadTree(path)));
}

void ChangeHub::Changed(const std::string& path) {
    std::lock_guard lock(mutex_);
    for (auto it = streams_.begin(); it != streams_.end();) {
        auto& sinks = it->second;
        sinks.erase(std::remove_if(sinks.begin(), sinks.end(),
                                   [](auto& w) {
                                       // Sinks are held weakly; closed or destroyed ones are
                                       // dropped here, at the next change to any path.
                                       auto s = w.lock();
                                       return !s || !s->Open();
                                   }),
                    sinks.end());
        if (sinks.empty()) {
            it = streams_.erase(it);
            continue;
        }
        if (Related(it->first, path))
            SendLocked(it->first, sinks);
        ++it;
    }
}

void ChangeHub::SendLocked(const std::string& path,
                           const std::vector<std::weak_ptr<http::EventSink>>& sinks) {
    auto event = PutEvent(store_.ReadTree(path));
    for (auto& w : sinks)
        if (auto s = w.lock())
            s->Send(event);
}

}  // namespace server::db
