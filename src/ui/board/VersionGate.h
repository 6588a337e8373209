#pragma once

#include "engine/Event.h"

namespace ui {

// What the screens ask of the version gate: whether its start-up check is done, whether this
// version may play online, and the event that reports each check.
class VersionGate {
  public:
    virtual ~VersionGate() = default;
    virtual bool IsInitialized() const = 0;
    virtual bool IsValidForMultiplayer() const = 0;
    virtual engine::Event<bool>& OnMultiplayerValidation() = 0;
};

}  // namespace ui
