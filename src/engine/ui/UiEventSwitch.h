#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace engine {

// Switches children on named interface events: {"events": {"MatchWaiting": "Panel_Waiting"}}
// shows the child of the event that came and hides the other children it lists.
class UiEventSwitch : public Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Awake() override;
    void Show(const std::string& event);

  private:
    std::map<std::string, std::string> events_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace engine
