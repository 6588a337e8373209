#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "http/Message.h"
#include "store/Store.h"

namespace server::db {

// The open change streams. After every write the streams at, above or below the written path
// get the node's whole current value again.
class ChangeHub {
  public:
    explicit ChangeHub(store::Store& store) : store_(store) {}

    // Sends the current value, then every change until the sink closes.
    void Subscribe(const std::string& path, std::shared_ptr<http::EventSink> sink);
    void Changed(const std::string& path);

  private:
    void SendLocked(const std::string& path,
                    const std::vector<std::weak_ptr<http::EventSink>>& sinks);

    store::Store& store_;
    // Reading and sending under one lock keeps each stream's values in write order.
    std::mutex mutex_;
    std::map<std::string, std::vector<std::weak_ptr<http::EventSink>>> streams_;
};

std::string PutEvent(const nlohmann::json& value);

}  // namespace server::db
