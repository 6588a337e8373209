/*
 * Keeps a player's achievements in the store's tree, one integer unlock time under each name, and
 * serves the script functions that write and read them. Both build the path from the login's
 * player id, so the parameter cannot choose whose record is touched. The name check serves both
 * directions: it limits what is written and filters what is read back.
 */
#include "title/GameServiceFunctions.h"

#include <charconv>

#include "http/Security.h"
#include "title/Params.h"

namespace server::title {

using nlohmann::json;

namespace {

// Not under any database rule, so no player reads or writes it directly.
constexpr const char* kAchievements = "game_service/achievements/";
// Longer than the known names, which have at most three characters, so a near miss is refused as
// unknown and not as too long.
constexpr size_t kMaxName = 8;

const json& Members(const json& parameter) {
    // Null stands for "no parameters", which is enough for GetAchievements. UnlockAchievement then
    // refuses it for the missing AchievementId.
    if (parameter.is_null())
        return parameter;
    if (!parameter.is_object())
        throw BadParam("FunctionParameter", "must be an object");
    return parameter;
}

// A player id in the parameters must be the caller's: nobody acts for another player.
void CheckCaller(const Params& p, const ScriptContext& context) {
    auto id = p.OptionalString("PlayFabId", 64);
    if (id && *id != context.caller.playFabId)
        throw TitleError(ErrorCode::NotAuthorized, "Achievements are the caller's own");
}

json UnlockAchievement(const ScriptContext& context, const json& parameter) {
    Params p(Members(parameter));
    CheckCaller(p, context);
    const std::string name = p.String("AchievementId", 1, kMaxName);
    // Must come before the path is built: a known name holds no slash, so it adds exactly one
    // segment below the player's own.
    if (!IsKnownAchievement(name))
        throw BadParam("AchievementId", "is not a known achievement");
    const std::string path = kAchievements + context.caller.playFabId + "/" + name;
    json unlockedAt = context.store.ReadTree(path);
    // Any stored value that is not an integer counts as not unlocked and is overwritten with the
    // current time.
    const bool created = !unlockedAt.is_number_integer();
    // The first unlock time stays: a second submission changes nothing.
    if (created) {
        unlockedAt = http::Now();
        context.store.WriteTree(path, unlockedAt);
    }
    return json{{"AchievementId", name}, {"UnlockedAt", unlockedAt}, {"Created", created}};
}

json GetAchievements(const ScriptContext& context, const json& parameter) {
    Params p(Members(parameter));
    CheckCaller(p, context);
    json stored = context.store.ReadTree(kAchievements + context.caller.playFabId);
    // Starts as an object so that a player with nothing stored gets {} and not null.
    json achievements = json::object();
    if (stored.is_object())
        for (auto& [name, when] : stored.items())
            if (IsKnownAchievement(name) && when.is_number_integer())
                achievements[name] = when;
    return json{{"Achievements", achievements}};
}

}  // namespace

bool IsKnownAchievement(const std::string& name) {
    // The size test comes first because it makes reading name[0] and name[1] valid. A leading zero
    // is refused, so "A7" can pass but "A07" cannot.
    if (name.size() < 2 || name.size() > 3 || name[0] != 'A' ||
        (name.size() == 3 && name[1] == '0'))
        return false;
    int number = -1;
    const char* end = name.data() + name.size();
    // from_chars stops at the first character that is no digit and still reports success: "A5x"
    // gives 5 with last before end. Comparing last with end is what refuses it.
    auto [last, ec] = std::from_chars(name.data() + 1, end, number);
    if (ec != std::errc() || last != end)
        return false;
    return number >= 0 && number <= 67 && number != 34 && (number < 56 || number > 58);
}

void RegisterGameServiceFunctions(CloudScript& scripts) {
    scripts.Register("UnlockAchievement", &UnlockAchievement);
    scripts.Register("GetAchievements", &GetAchievements);
}

}  // namespace server::title
