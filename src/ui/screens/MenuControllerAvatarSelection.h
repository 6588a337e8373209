#pragma once

#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace ui {

// The avatar choice: every avatar that is offered, the current one marked; a tap makes it the
// player's avatar. The Facebook picture is offered only to accounts linked to Facebook; the
// others see a hint instead. Loaded over the main menu; closes itself.
class MenuControllerAvatarSelection : public engine::Component {
  public:
    static constexpr int kColumns = 4;

    void Start() override;
    void OnDestroy() override;

    // The selection id shown as current; -1 while none.
    int Current() const { return current_; }

  private:
    void Build();
    void Choose(int selectionId);
    void MarkCurrent();

    int current_ = -1;
    std::vector<int> shown_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
