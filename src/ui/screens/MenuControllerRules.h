#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "rules/RuleSet.h"

namespace ui {

// Closes the overlay screen (rules, about) it sits on by unloading its scene.
void CloseOverlay(engine::SceneObject& screen);

// The rules screen: the rules text of either rule set, starting with the active one. Viewing
// a rule set does not change the active one.
class MenuControllerRules : public engine::Component {
  public:
    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }
    void Show(rules::RuleSet ruleSet);
    rules::RuleSet Shown() const { return shown_; }

  private:
    rules::RuleSet shown_ = rules::RuleSet::Brazilian;
    std::vector<engine::Subscription> subscriptions_;
};

// The about screen: the game's text, the versions of its parts, the support address and the
// contact mail.
class MenuControllerAbout : public engine::Component {
  public:
    static constexpr const char* GameNameLocaKey = "about_gametitle";

    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }
    void OpenContactWebsite();

  private:
    std::string contactMail_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
