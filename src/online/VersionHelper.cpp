/*
 * Builds the version text, with the difficulty unless it is 0, and sets it on the tagged objects
 * that have a text component.
 */
#include "online/VersionHelper.h"

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Text.h"
#include "session/Tag.h"

namespace online {

void VersionHelper::UpdateVersion(int difficulty) {
    // Without a runtime there are no scenes to search, so the call ends silently.
    if (!engine::Runtime::Exists())
        return;
    const std::string text =
        difficulty == 0 ? version_ : version_ + " - D" + std::to_string(difficulty);
    for (engine::SceneObject* object : engine::Scenes().FindAllWithTag(session::Tag::VERSION)) {
        if (auto* label = object->GetComponent<engine::Text>())
            label->SetText(text);
        else
            engine::Log::Warning("[Version Helper] No version field could be found. Version is: " +
                                 version_);
    }
}

}  // namespace online
