#pragma once

#include "online/OnlineService.h"
#include "ui/board/VersionGate.h"

namespace ui {

// The version gate of the running game as the screens ask for it; before the service's object
// exists online play counts as not checked.
class OnlineServiceGate final : public VersionGate {
  public:
    bool IsInitialized() const override {
        const online::OnlineService* gate = online::OnlineService::Instance();
        return gate && gate->IsInitialized();
    }
    bool IsValidForMultiplayer() const override {
        const online::OnlineService* gate = online::OnlineService::Instance();
        return gate && gate->IsValidForMultiplayer();
    }
    engine::Event<bool>& OnMultiplayerValidation() override {
        online::OnlineService* gate = online::OnlineService::Instance();
        return gate ? gate->OnMultiplayerValidation : noGate_;
    }

  private:
    engine::Event<bool> noGate_;
};

}  // namespace ui
