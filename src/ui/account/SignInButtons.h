#pragma once

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace ui {

// The Google and Facebook buttons of the account screen: each starts its sign-in flow in the
// account service, whose popups and events tell the outcome. A click while another account
// operation runs, or before Facebook is ready, only logs why nothing happens.
class GoogleLogin : public engine::Component {
  public:
    void Start() override;
    void OnDestroy() override { click_.Reset(); }
    void LoginToGoogle();

  private:
    engine::Subscription click_;
};

class FacebookLogin : public engine::Component {
  public:
    void Start() override;
    void OnDestroy() override { click_.Reset(); }
    void LoginToFacebook();

  private:
    engine::Subscription click_;
};

}  // namespace ui
