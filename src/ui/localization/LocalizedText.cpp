/*
 * Keeps labels and pictures in step with the active language. Follow subscribes a component to the
 * table's refill event and reports whether the table can be read already; if so the key is applied
 * at once, otherwise the event brings the first text or picture. LocalizedText lets go of the
 * event while disabled and reads again when enabled, whereas LocalizedImage holds it from Start to
 * OnDestroy.
 */
#include "ui/localization/LocalizedText.h"

#include "engine/Log.h"
#include "engine/Resources.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"
#include "ui/localization/LocalizationService.h"

namespace ui {
namespace {

// Subscribes to the table's refills; says whether the table is ready to be read now.
bool Follow(engine::Subscription& subscription, std::function<void()> apply) {
    LocalizationService* service = LocalizationService::Instance();
    if (!service)
        return false;
    // Subscribed even when the table is not ready yet: the start-up load raises this event too,
    // and that is how an early component gets its text.
    subscription = service->OnLanguageChanged.Subscribe(std::move(apply));
    return service->IsAvailable();
}

}  // namespace

void LocalizedText::Configure(const nlohmann::json& settings) {
    engine::ReadValue(settings, "key", key);
}

void LocalizedText::SetKey(std::string newKey) {
    key = std::move(newKey);
    // Before Start the key is only stored, as Start reads it.
    if (Started() && LocalizationService::Instance() &&
        LocalizationService::Instance()->IsAvailable()) {
        Apply();
    }
}

void LocalizedText::Start() {
    Listen();
}

// A text hidden while the table was refilled catches up when it is shown again.
void LocalizedText::OnEnable() {
    if (Started())
        Listen();
}

void LocalizedText::OnDisable() {
    languageChanged_.Reset();
}

void LocalizedText::Listen() {
    if (Follow(languageChanged_, [this] { Apply(); }))
        Apply();
}

void LocalizedText::Apply() {
    // Listen and SetKey have found the service before they come here, and the refill event is the
    // service's own.
    const std::string value = LocalizationService::Instance()->GetLocalizedValue(key, &Object());
    auto* text = Object().GetComponent<engine::Text>();
    if (!text) {
        engine::Log::Error("Failed to load loca text, key: " + key + "; name: " + Object().Name());
        return;
    }
    text->SetText(value);
}

void LocalizedImage::Configure(const nlohmann::json& settings) {
    engine::ReadValue(settings, "key", key);
}

void LocalizedImage::Start() {
    if (Follow(languageChanged_, [this] { Apply(); }))
        Apply();
}

void LocalizedImage::OnDestroy() {
    languageChanged_.Reset();
}

void LocalizedImage::Apply() {
    const std::string sprite =
        key + "_" +
        LocalizationService::GetLanguageShort(LocalizationService::Instance()->GetActiveLanguage());
    // Checked first, so a language without its picture keeps the sprite shown before.
    if (!engine::Resources::Get().Resolve(sprite, {".png", ".svg"}, false)) {
        engine::Log::Error("Failed to load image " + sprite);
        return;
    }
    auto* image = Object().GetComponent<engine::Image>();
    if (!image) {
        engine::Log::Error("Failed to set image " + Object().Name());
        return;
    }
    image->SetSprite(sprite);
}

}  // namespace ui
