/*
 * Connects two scene components to the rule set. One fills in a title and an icon a single time at
 * its start, so it does not follow later choices by itself; the other stores a choice on each
 * click and then sets its buttons from the stored value.
 */
#include "ui/screens/RuleSetComponents.h"

#include <nlohmann/json.hpp>

#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "rules/RuleSet.h"
#include "ui/screens/ScreenParts.h"

namespace ui {

// Start looks the children up by these paths, so the settings have to be read before it runs.
void ActiveRuleSet::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "text", localizedTextRuleSet);
    engine::ReadValue(s, "icon", imageRuleSetIcon);
}

void ActiveRuleSet::Start() {
    const rules::RulesData& data = rules::RulesData::Instance();
    engine::SceneObject& self = Object();
    // SetTextKey logs a warning for a missing text. Testing here first keeps an optional child
    // silent.
    if (engine::SceneObject* text = self.FindChild(localizedTextRuleSet);
        text && text->GetComponent<engine::Text>())
        SetTextKey(self, localizedTextRuleSet, data.Active().locaKey);
    if (engine::SceneObject* icon = self.FindChild(imageRuleSetIcon))
        if (auto* image = icon->GetComponent<engine::Image>())
            image->SetSprite(data.Active().iconPath);
}

void RuleSetSelector::Configure(const nlohmann::json& s) {
    engine::ReadValue(s, "brazilian", button_brazilian);
    engine::ReadValue(s, "english", button_english);
}

void RuleSetSelector::Start() {
    // The handlers capture this, so their subscriptions are kept in the component and dropped in
    // OnDestroy.
    subscriptions_.push_back(OnClick(Object(), button_brazilian, [this] { OnClickBrazilian(); }));
    subscriptions_.push_back(OnClick(Object(), button_english, [this] { OnClickEnglish(); }));
    UpdateButtons();
}

void RuleSetSelector::OnClickBrazilian() {
    rules::RulesSetConfig::SetRuleSet(rules::RuleSet::Brazilian);
    UpdateButtons();
}

void RuleSetSelector::OnClickEnglish() {
    rules::RulesSetConfig::SetRuleSet(rules::RuleSet::English);
    UpdateButtons();
}

void RuleSetSelector::UpdateButtons() {
    // The button of the stored choice is the one that cannot be pressed.
    const rules::RuleSet chosen = rules::RulesSetConfig::GetRuleSet();
    // With English stored, the Brazilian button takes clicks and the English one does not. Reading
    // the stored value back keeps both buttons in step with it.
    SetInteractable(Object(), button_brazilian, chosen != rules::RuleSet::Brazilian);
    SetInteractable(Object(), button_english, chosen != rules::RuleSet::English);
}

}  // namespace ui
