#pragma once

#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "session/Tag.h"

namespace session {

// The component implementing View on the screen's "Canvas" object, the active scene's first.
template <typename View>
engine::Component* FindOnCanvas() {
    engine::SceneManager& scenes = engine::Scenes();
    engine::SceneObject* canvas = nullptr;
    if (engine::Scene* active = scenes.ActiveScene())
        for (auto& root : active->Roots())
            if ((canvas = root->FindWithTag(Tag::CANVAS)))
                break;
    if (!canvas)
        canvas = scenes.FindWithTag(Tag::CANVAS);
    if (!canvas)
        return nullptr;
    for (auto& c : canvas->Components())
        if (dynamic_cast<View*>(c.get()))
            return c.get();
    return nullptr;
}

}  // namespace session
