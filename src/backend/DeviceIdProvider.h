#pragma once

#include <string>

namespace backend {

// The device the game runs on, as the device login names it.
struct DeviceIdentity {
    std::string DeviceId;  // stable across starts
    std::string Model;
    std::string OperatingSystem;
};

class DeviceIdProvider {
  public:
    virtual ~DeviceIdProvider() = default;
    virtual DeviceIdentity GetDevice() const = 0;
};

// A device whose identity is known up front.
class FixedDeviceId final : public DeviceIdProvider {
  public:
    explicit FixedDeviceId(DeviceIdentity device) : device_(std::move(device)) {}
    DeviceIdentity GetDevice() const override { return device_; }

  private:
    DeviceIdentity device_;
};

}  // namespace backend
