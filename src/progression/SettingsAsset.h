#pragma once

#include <exception>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Log.h"
#include "engine/Resources.h"

// Reading the definitions of the settings assets.
namespace progression::settings_asset {

// The member when present and not null; the default stays otherwise.
template <typename T>
void Take(const nlohmann::json& object, const char* name, T& member) {
    if (auto found = object.find(name); found != object.end() && !found->is_null())
        member = found->get<T>();
}

// The asset at `path` through `parse`; an empty catalog (logged) when it cannot be read.
template <typename Catalog, typename Parse>
Catalog Load(const char* path, Parse parse) {
    const nlohmann::json* settings = engine::Resources::Get().LoadJson(path);
    if (!settings || !settings->is_object()) {
        engine::Log::Error(std::string("Settings not found: ") + path);
        return Catalog{};
    }
    try {
        return parse(*settings);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Settings ") + path + ": " + e.what());
        return Catalog{};
    }
}

}  // namespace progression::settings_asset
