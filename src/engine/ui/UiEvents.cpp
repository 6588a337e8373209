/*
 * Delivers an event to the listeners of its name first, then to those of any.
 */
#include "engine/ui/UiEvents.h"

#include "engine/Log.h"

namespace engine {

void UiEvents::Send(const std::string& name) {
    Log::Info("[UI] Event " + name);
    if (auto it = named_.find(name); it != named_.end())
        it->second->Raise();
    any.Raise(name);
}

Subscription UiEvents::Listen(const std::string& name, std::function<void()> handler) {
    auto& slot = named_[name];
    // Created by the first listener; Send adds no slots.
    if (!slot)
        slot = std::make_unique<Event<>>();
    return slot->Subscribe(std::move(handler));
}

}  // namespace engine
