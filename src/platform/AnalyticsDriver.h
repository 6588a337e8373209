#pragma once

#include "engine/scene/Component.h"
#include "platform/AnalyticsUploader.h"

namespace platform {

// Moves the uploader on with the frame loop: add it to an object that lives for the whole run.
class AnalyticsDriver final : public engine::Component {
  public:
    explicit AnalyticsDriver(AnalyticsUploader& uploader) : uploader_(uploader) {}
    void Update(float dt) override { uploader_.Update(dt); }

  private:
    AnalyticsUploader& uploader_;
};

}  // namespace platform
