#pragma once

#include <functional>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "promo/RecommendedGames.h"

namespace promo {

// One recommended app: its icon (the selected picture while pressed) and its name. A tap logs
// the app and opens its store page, then runs the panel's click action.
class RecAppPanel : public engine::Component {
  public:
    void Start() override;
    void Update(float dt) override;
    void OnDestroy() override { click_ = {}; }

    // Shows the app when both its pictures are there, else hides the panel.
    void Show(const RecommendedGames::RecommendedGame& app, std::function<void()> clicked);
    void GoToRecommendedApp();
    const RecommendedGames::RecommendedGame& App() const { return app_; }

  private:
    RecommendedGames::RecommendedGame app_;
    std::function<void()> clicked_;
    engine::Subscription click_;
    bool pressedShown_ = false;
};

// Opens a store page when it is one (https on the store's host, or the store's own scheme);
// anything else is refused and logged.
bool OpenStorePage(const std::string& url);

}  // namespace promo
