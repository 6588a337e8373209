#pragma once

#include <string>

#include "session/SessionServices.h"

namespace online {

// Writes the app's version into the texts tagged "Version" of every loaded screen.
class VersionHelper : public session::VersionHelper {
  public:
    explicit VersionHelper(std::string version = CHECKERS_VERSION) : version_(std::move(version)) {}

    // The bare version for 0, else followed by " - D" and the difficulty.
    void UpdateVersion(int difficulty) override;

  private:
    std::string version_;
};

}  // namespace online
