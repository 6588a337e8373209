#pragma once

#include "backend/DeviceIdProvider.h"
#include "engine/platform/Device.h"

namespace backend {

// The machine the game runs on, as the engine knows it (its persistent generated id).
class EngineDevice final : public DeviceIdProvider {
  public:
    DeviceIdentity GetDevice() const override {
        auto& device = engine::Device::Get();
        return {device.Id(), device.Model(), device.OperatingSystem()};
    }
};

}  // namespace backend
