/*
 * Runs two overlay screens, one with the rules texts and one with version and contact details.
 * Both wire their buttons in Start and close through CloseOverlay, which unloads the scene they
 * sit in. Choosing a rule set goes through Show, which switches the visible text and the button
 * states together and leaves the active rule set alone.
 */
#include "ui/screens/MenuControllerRules.h"

#include "engine/PreferenceStore.h"
#include "engine/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/ScrollList.h"
#include "session/SessionServices.h"
#include "settings/PlayerPrefKeys.h"
#include "ui/screens/ContactSettings.h"
#include "ui/screens/ScreenParts.h"
#include "ui/screens/SendContractMail.h"

namespace ui {

void CloseOverlay(engine::SceneObject& screen) {
    // Does nothing for a screen that has no scene, or once the runtime no longer exists.
    if (engine::Scene* scene = screen.GetScene(); scene && engine::Runtime::Exists())
        engine::Scenes().UnloadScene(scene->Name());
}

void MenuControllerRules::Start() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(
        OnClick(screen, "Button_Brazilian", [this] { Show(rules::RuleSet::Brazilian); }));
    subscriptions_.push_back(
        OnClick(screen, "Button_English", [this] { Show(rules::RuleSet::English); }));
    subscriptions_.push_back(OnClick(screen, "Button_Back", [this] { CloseOverlay(Object()); }));
    Show(rules::RulesData::Instance().activeRuleSet);
}

void MenuControllerRules::Show(rules::RuleSet ruleSet) {
    shown_ = ruleSet;
    engine::SceneObject& screen = Object();
    const bool english = ruleSet == rules::RuleSet::English;
    SetActive(screen, "Scroll/Content/RulesBr", !english);
    SetActive(screen, "Scroll/Content/RulesEn", english);
    // The button of the rule set on display is disabled and marked as selected, leaving the other
    // one to tap.
    SetInteractable(screen, "Button_Brazilian", english);
    SetInteractable(screen, "Button_English", !english);
    SetActive(screen, "Button_Brazilian/Selected", !english);
    SetActive(screen, "Button_English/Selected", english);
    // Both texts share one scroll area, so without this reset the new text would open at the
    // offset of the previous one.
    if (auto* scroll = Part<engine::ScrollList>(screen, "Scroll"))
        scroll->SetNormalizedPosition(0.0f);
}

void MenuControllerAbout::Start() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(OnClick(screen, "Button_Back", [this] { CloseOverlay(Object()); }));
    subscriptions_.push_back(OnClick(screen, "Button_Contact", [this] { OpenContactWebsite(); }));
    const int bundle =
        engine::PreferenceStore::Get().GetInt(settings::PlayerPrefKeys::BUNDLE_ID, 0);
    SetText(screen, "Panel/Components/Values",
            std::string("AATKit ") + kAdvertSdkVersion +
                "\nPlayFab 2.78.191121\nAppsFlyer v4.20.3\nFirebase 6.8.0\nBundle " +
                std::to_string(bundle));
    // Kept in a member so that the contact button writes to the same address the screen shows.
    contactMail_ = ContactSettings::Load().supportMail;
    SetText(screen, "Panel/ContactAddress", contactMail_);
    if (session::SessionServices* services = Services())
        services->version->UpdateVersion(0);
}

void MenuControllerAbout::OpenContactWebsite() {
    OpenSupportMail(contactMail_);
}

}  // namespace ui
