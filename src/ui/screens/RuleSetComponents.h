#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"

namespace ui {

// Shows the active rule set: its title in the child text and its icon in the child image.
// Either child may be missing.
class ActiveRuleSet : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Start() override;

    std::string localizedTextRuleSet = "Text";
    std::string imageRuleSetIcon = "Icon";
};

// Two buttons that store the rule set; the button of the stored set is not interactable.
class RuleSetSelector : public engine::Component {
  public:
    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }

    void OnClickBrazilian();
    void OnClickEnglish();
    void UpdateButtons();

    std::string button_brazilian = "Button_Brazilian";
    std::string button_english = "Button_English";

  private:
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
