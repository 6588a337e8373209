#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Event.h"
#include "engine/scene/SceneObject.h"

namespace engine {
class Button;
class Image;
class Text;
class Toggle;
}  // namespace engine

namespace session {
struct SessionServices;
}

namespace ui {

// The match controller's services, or null while there is none (tests, tools).
session::SessionServices* Services();
bool SoundOn();

// Shows the screen's entry transition: the first child of its "TransitionContainer".
void ActivateEntryTransition(engine::SceneObject& screen);

inline constexpr const char* kTokenWhite = "Textures/MVP_token_WHT_256";
inline constexpr const char* kTokenDark = "Textures/MVP_token_DRK_256";

// Small helpers the screen controllers share: their scene references are child paths under
// the controller's object, and a missing one is logged once and skipped.

void WarnMissingPart(const engine::SceneObject& screen, std::string_view path);

// The component of type T on the child at `path`, or null (with a warning naming the path).
template <typename T>
T* Part(engine::SceneObject& screen, std::string_view path) {
    engine::SceneObject* child = screen.FindChild(path);
    T* part = child ? child->GetComponent<T>() : nullptr;
    if (!part)
        WarnMissingPart(screen, path);
    return part;
}

// Connects the button at `path` to the action (an empty subscription when there is none).
engine::Subscription OnClick(engine::SceneObject& screen, std::string_view path,
                             std::function<void()> action);

// The localized text of the key; the key itself before the table exists.
std::string Localized(std::string_view key);

// Sets the text at `path`; a missing text is skipped.
void SetText(engine::SceneObject& screen, std::string_view path, const std::string& text);
// Shows the localized text of the key in the text at `path` (also later language changes).
void SetTextKey(engine::SceneObject& screen, std::string_view path, const std::string& key);
// A button that is not interactable takes no taps. Its component is switched off rather than
// greyed, so the art keeps its shape; screens show the state with their own sprites.
void SetInteractable(engine::SceneObject& screen, std::string_view path, bool interactable);
void SetActive(engine::SceneObject& screen, std::string_view path, bool active);
void SetSprite(engine::SceneObject& screen, std::string_view path, const std::string& sprite);

}  // namespace ui
