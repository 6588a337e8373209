#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Text.h"

namespace ui::test {

// The text at `path` under the loaded screen's "Canvas"; empty (and a failure) when missing.
inline std::string CanvasText(engine::Runtime& runtime, const std::string& path) {
    engine::SceneObject* object = runtime.Scenes().Find("Canvas/" + path);
    EXPECT_NE(object, nullptr) << path;
    return object ? object->GetComponent<engine::Text>()->Value() : "";
}

inline bool CanvasActive(engine::Runtime& runtime, const std::string& path) {
    engine::SceneObject* object = runtime.Scenes().Find("Canvas/" + path);
    return object && object->ActiveInHierarchy();
}

}  // namespace ui::test
