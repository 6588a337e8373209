/*
 * Gives screen controllers null-tolerant access to the parts below their object. Most helpers find
 * a child by path, act on one of its components and log a warning when it is missing, so an
 * incomplete scene keeps running. The others reach the session services and the translations, with
 * a fallback while these do not exist.
 */
#include "ui/screens/ScreenParts.h"

#include "engine/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "session/GameMode.h"
#include "ui/localization/LocalizationService.h"
#include "ui/localization/LocalizedText.h"

namespace ui {

// The pointer leads into the game mode's own services, so fetch it again for each use instead of
// keeping it.
session::SessionServices* Services() {
    session::GameMode* mode = session::GameMode::Instance();
    return mode ? &mode->Services() : nullptr;
}

// Counts as off when the game mode or its sound service is missing.
bool SoundOn() {
    session::SessionServices* services = Services();
    return services && services->sound && services->sound->SoundEffectsOn();
}

// A screen without the container, or with an empty one, is left as it is and without a warning.
void ActivateEntryTransition(engine::SceneObject& screen) {
    if (engine::SceneObject* transitions = screen.FindChild("TransitionContainer"))
        if (!transitions->Children().empty())
            transitions->Children().front()->SetActive(true);
}

void WarnMissingPart(const engine::SceneObject& screen, std::string_view path) {
    engine::Log::Warning("[Screen] Missing " + std::string(path) + " on " + screen.Path());
}

// The caller has to hold the returned subscription for as long as the action should stay
// connected.
engine::Subscription OnClick(engine::SceneObject& screen, std::string_view path,
                             std::function<void()> action) {
    auto* button = Part<engine::Button>(screen, path);
    return button ? button->onClick.Subscribe(std::move(action)) : engine::Subscription{};
}

std::string Localized(std::string_view key) {
    const LocalizationService* service = LocalizationService::Instance();
    return service ? service->GetLocalizedValue(key) : std::string(key);
}

void SetText(engine::SceneObject& screen, std::string_view path, const std::string& text) {
    if (auto* label = Part<engine::Text>(screen, path))
        label->SetText(text);
}

void SetTextKey(engine::SceneObject& screen, std::string_view path, const std::string& key) {
    engine::SceneObject* child = screen.FindChild(path);
    // One check covers a missing child and a child without a text, so the lines below can use the
    // text component without testing it again.
    if (!child || !child->GetComponent<engine::Text>()) {
        WarnMissingPart(screen, path);
        return;
    }
    // A LocalizedText receives the key itself and can translate it again later. A plain text gets
    // the translation of this moment and keeps it.
    if (auto* localized = child->GetComponent<LocalizedText>())
        localized->SetKey(key);
    else
        child->GetComponent<engine::Text>()->SetText(Localized(key));
}

void SetInteractable(engine::SceneObject& screen, std::string_view path, bool interactable) {
    if (auto* button = Part<engine::Button>(screen, path))
        button->SetEnabled(interactable);
}

// Switches the whole child object, so unlike the setters built on Part it needs no particular
// component there.
void SetActive(engine::SceneObject& screen, std::string_view path, bool active) {
    if (engine::SceneObject* child = screen.FindChild(path))
        child->SetActive(active);
    else
        WarnMissingPart(screen, path);
}

void SetSprite(engine::SceneObject& screen, std::string_view path, const std::string& sprite) {
    if (auto* image = Part<engine::Image>(screen, path))
        image->SetSprite(sprite);
}

}  // namespace ui
