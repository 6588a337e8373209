/*
 * Shows one of several child objects depending on the last named event. Configure fills the
 * event-to-child map, and Awake subscribes to each name in it, so the map must be complete by
 * then.
 */
#include "engine/ui/UiEventSwitch.h"

#include <nlohmann/json.hpp>

#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/ui/UiEvents.h"

namespace engine {

void UiEventSwitch::Configure(const nlohmann::json& s) {
    if (auto it = s.find("events"); it != s.end())
        for (auto& [event, child] : it->items())
            events_[event] = child.get<std::string>();
}

void UiEventSwitch::Awake() {
    for (auto& [event, child] : events_) {
        std::string name = event;
        subscriptions_.push_back(
            Runtime::Current().GetUiEvents().Listen(name, [this, name] { Show(name); }));
    }
}

void UiEventSwitch::Show(const std::string& event) {
    auto shown = events_.find(event);
    if (shown == events_.end())
        return;
    // Compares paths, not event names, so a child listed under two events stays visible for both.
    for (auto& [e, path] : events_)
        if (SceneObject* child = Object().FindChild(path))
            child->SetActive(path == shown->second);
}

}  // namespace engine
