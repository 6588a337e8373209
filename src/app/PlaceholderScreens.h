#pragma once

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "session/ScreenViews.h"

namespace app {

// Plain screens that let the scene flow be walked until the real screens replace them: each
// finds its buttons by name under its object and hands the taps to the session.

class MainMenuPlaceholder : public engine::Component, public session::MainMenuView {
  public:
    void Start() override;
    void HideContinueButton(bool active) override;

  private:
    engine::Subscription newGame_, continueGame_;
};

class GamePlaceholder : public engine::Component {
  public:
    void Start() override;

  private:
    engine::Subscription home_, debugDraw_;
};

class ResultPlaceholder : public engine::Component {
  public:
    void Start() override;

  private:
    engine::Subscription home_;
};

void RegisterPlaceholderScreens();

}  // namespace app
