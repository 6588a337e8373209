#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/Event.h"

namespace engine {

// Named interface events ("MatchSearch", "OnlineState", ...): a sender names the event, every
// listener of that name is called at once.
class UiEvents {
  public:
    void Send(const std::string& name);
    [[nodiscard]] Subscription Listen(const std::string& name, std::function<void()> handler);
    // Every event, with its name.
    Event<const std::string&> any;

  private:
    std::map<std::string, std::unique_ptr<Event<>>, std::less<>> named_;
};

}  // namespace engine
