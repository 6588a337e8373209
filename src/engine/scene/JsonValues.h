#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "engine/scene/Geometry.h"

namespace engine {

// Readers for the value forms of scene files. Each leaves `out` as it was when the value is
// absent and throws nlohmann::json::exception (reported by the loader) when it is malformed.
void ReadVec2(const nlohmann::json& j, const char* key, Vec2& out);
// "#RRGGBB", "#RRGGBBAA" or [r, g, b] / [r, g, b, a] with components 0..1.
void ReadColor(const nlohmann::json& j, const char* key, Color& out);
Color ParseColor(const nlohmann::json& value);

template <typename T>
void ReadValue(const nlohmann::json& j, const char* key, T& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null())
        out = it->get<T>();
}

void ReadRect(const nlohmann::json& j, RectTransform& out);

}  // namespace engine
