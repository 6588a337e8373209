/*
 * Turns parsed scene JSON into vectors, colours and rectangles, writing into variables that the
 * caller owns. ReadColor finds its key and hands the value to ParseColor, while ReadRect resolves
 * a named anchor and then passes the remaining keys through ReadVec2. Wrong array sizes, unknown
 * anchor names and unsupported colour forms throw std::invalid_argument.
 */
#include "engine/scene/JsonValues.h"

#include <map>
#include <stdexcept>

namespace engine {

void ReadVec2(const nlohmann::json& j, const char* key, Vec2& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null())
        return;
    if (!it->is_array() || it->size() != 2)
        throw std::invalid_argument(std::string("\"") + key + "\" must be [x, y]");
    // Both numbers are converted before the assignment, so a non-number throws with `out`
    // unchanged.
    out = {it->at(0).get<float>(), it->at(1).get<float>()};
}

Color ParseColor(const nlohmann::json& value) {
    if (value.is_string()) {
        std::string s = value.get<std::string>();
        if (!s.empty() && s[0] == '#')
            s.erase(0, 1);
        if (s.size() != 6 && s.size() != 8)
            throw std::invalid_argument("colour must be #RRGGBB or #RRGGBBAA");
        auto byte = [&](std::size_t i) {
            // Two hex digits scale to 0..1: "80" parses as 128 and gives 128 / 255, about 0.502.
            return static_cast<float>(std::stoul(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        return {byte(0), byte(2), byte(4), s.size() == 8 ? byte(6) : 1.0f};
    }
    if (value.is_array() && (value.size() == 3 || value.size() == 4)) {
        return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>(),
                value.size() == 4 ? value[3].get<float>() : 1.0f};
    }
    throw std::invalid_argument("colour must be \"#RRGGBB\" or [r, g, b, a]");
}

void ReadColor(const nlohmann::json& j, const char* key, Color& out) {
    if (auto it = j.find(key); it != j.end() && !it->is_null())
        out = ParseColor(*it);
}

void ReadRect(const nlohmann::json& j, RectTransform& out) {
    static const std::map<std::string, Vec2> kNamed = {
        {"center", {0.5f, 0.5f}},   {"top", {0.5f, 0.0f}},        {"bottom", {0.5f, 1.0f}},
        {"left", {0.0f, 0.5f}},     {"right", {1.0f, 0.5f}},      {"topLeft", {0.0f, 0.0f}},
        {"topRight", {1.0f, 0.0f}}, {"bottomLeft", {0.0f, 1.0f}}, {"bottomRight", {1.0f, 1.0f}},
    };
    // The named anchor is applied first so that an explicit anchorMin or anchorMax below can
    // override it.
    if (auto it = j.find("anchor"); it != j.end()) {
        std::string name = it->get<std::string>();
        if (name == "stretch") {
            out.anchorMin = {0, 0};
            out.anchorMax = {1, 1};
        } else if (auto n = kNamed.find(name); n != kNamed.end()) {
            // Equal anchors make "size" the real size: "topRight" with pivot [1, 0], pos [-20, 20]
            // and size [100, 50] in a 1080 wide parent at 0,0 resolves to x 1080 - 20 - 100 = 960,
            // y 20.
            out.anchorMin = out.anchorMax = n->second;
        } else {
            throw std::invalid_argument("unknown anchor \"" + name + "\"");
        }
    }
    ReadVec2(j, "anchorMin", out.anchorMin);
    ReadVec2(j, "anchorMax", out.anchorMax);
    ReadVec2(j, "pivot", out.pivot);
    ReadVec2(j, "pos", out.position);
    ReadVec2(j, "size", out.sizeDelta);
}

}  // namespace engine
