/*
 * Shows one recommended game as an icon with a name and opens its store page on a click. Show
 * fills the panel, Update swaps the icon while the button is held, and a click runs through
 * OpenStorePage, which checks the address against the settings.
 */
#include "promo/RecAppPanel.h"

#include "engine/Log.h"
#include "engine/platform/PlatformServices.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "promo/AssetNames.h"
#include "promo/RecGamesSettings.h"
#include "ui/screens/ScreenParts.h"

namespace promo {

bool OpenStorePage(const std::string& url) {
    const RecGamesSettings& settings = RecGamesSettings::Instance();
    if (!IsStoreAddress(url, settings.storeHost, settings.storeScheme)) {
        engine::Log::Warning("Refused store address: " + Printable(url, 120));
        return false;
    }
    return engine::PlatformServices::Get().OpenUrl(url);
}

void RecAppPanel::Start() {
    click_ = ui::OnClick(Object(), "Icon", [this] { GoToRecommendedApp(); });
}

void RecAppPanel::Update(float) {
    engine::SceneObject* icon = Object().FindChild("Icon");
    auto* button = icon ? icon->GetComponent<engine::Button>() : nullptr;
    const bool pressed = button && button->Pressed();
    // The sprite is set just when the pressed state changes, not on every frame.
    if (pressed == pressedShown_ || !app_.Valid())
        return;
    pressedShown_ = pressed;
    ui::SetSprite(Object(), "Icon", pressed ? app_.imageSelected : app_.imageNormal);
}

void RecAppPanel::Show(const RecommendedGames::RecommendedGame& app,
                       std::function<void()> clicked) {
    app_ = app;
    clicked_ = std::move(clicked);
    // An entry that is not valid hides the whole panel.
    Object().SetActive(app_.Valid());
    if (!app_.Valid())
        return;
    pressedShown_ = false;
    ui::SetSprite(Object(), "Icon", app_.imageNormal);
    ui::SetText(Object(), "Name", app_.appName);
}

void RecAppPanel::GoToRecommendedApp() {
    engine::Log::Info("GoToRecommendedApp: " + Printable(app_.defaultAppName));
    // The result is not used: clicked_ runs even when the address was refused.
    OpenStorePage(app_.storeUrl);
    if (clicked_)
        clicked_();
}

}  // namespace promo
