/*
 * Converts achievement progress to and from JSON. ToJson and FromJson must spell the four member
 * names alike, because a key renamed on one side only would silently read back as its default.
 */
#include "backend/AchievementStorageObject.h"

namespace backend {

nlohmann::json AchievementStorageObject::ToJson() const {
    return {{"Achievements", Achievements},
            {"CurrentGameTurns", CurrentGameTurns},
            {"WinAllDifficultiesFlag", WinAllDifficultiesFlag},
            {"WinStreak", WinStreak}};
}

AchievementStorageObject AchievementStorageObject::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) {
        throw nlohmann::json::type_error::create(302, "storage object is not a JSON object", &j);
    }
    AchievementStorageObject o;
    auto read = [&j](const char* name, auto& out) {
        auto it = j.find(name);
        // Null counts as absent: {"WinStreak": null} leaves 0, while a string there makes get_to
        // throw.
        if (it != j.end() && !it->is_null())
            it->get_to(out);
    };
    read("Achievements", o.Achievements);
    read("CurrentGameTurns", o.CurrentGameTurns);
    read("WinAllDifficultiesFlag", o.WinAllDifficultiesFlag);
    read("WinStreak", o.WinStreak);
    return o;
}

AchievementStorageObject AchievementStorageObject::FromJsonText(const std::string& text) {
    // Malformed text throws parse_error, also a nlohmann::json::exception.
    return FromJson(nlohmann::json::parse(text));
}

}  // namespace backend
