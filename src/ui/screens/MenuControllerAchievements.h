#pragma once

#include <memory>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "progression/GameService.h"

namespace progression {
struct AchievementDefinition;
}

namespace ui {

// Every achievement with its title, description, progress and unlock time. Loaded over the
// main menu; closes itself.
class MenuControllerAchievements : public engine::Component {
  public:
    static constexpr int kRowHeight = 190;

    void Start() override;
    void OnDestroy() override;

  private:
    void Build();
    void ShowUnlockTimes(const progression::GameService::Unlocked& unlocked);

    std::vector<engine::Subscription> subscriptions_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace ui
