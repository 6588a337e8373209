/*
 * Builds the avatar and badge catalogs from settings JSON and answers lookups in them. A lookup by
 * selection id falls back to the configured default entry, and to a default-constructed one when
 * that is not listed either. Stored avatar values come in two forms, a short selection id or a
 * long Facebook id, and are told apart by their length and digits. Lookups return copies, so
 * callers can change a result without touching the catalog.
 */
#include "progression/ProfileCatalog.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "progression/SettingsAsset.h"

namespace progression {
namespace {

// Facebook ids are long numbers; selection ids are short.
constexpr size_t kSelectionIdDigits = 5;
// Together with the limit above, this makes texts of 6 to 20 digits Facebook ids: "12345" is still
// a selection id, "123456" is not.
constexpr size_t kFacebookIdDigits = 20;

bool FacebookId(const std::string& value) {
    return value.size() > kSelectionIdDigits && value.size() <= kFacebookIdDigits &&
           std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

using settings_asset::Take;

// A missing list, or one that is no array, counts as empty. The fallback is static because a
// reference to it is returned and has to outlive the call.
const nlohmann::json& Entries(const nlohmann::json& settings, const char* name) {
    static const nlohmann::json none = nlohmann::json::array();
    auto found = settings.find(name);
    return found != settings.end() && found->is_array() ? *found : none;
}

// Stops the whole parse at the first bad entry and names it by its zero-based position, such as
// "playerBadges[2] is not an object".
void RequireObject(const nlohmann::json& entry, const char* list, size_t index) {
    if (!entry.is_object())
        throw std::invalid_argument(std::string(list) + "[" + std::to_string(index) +
                                    "] is not an object");
}

// The text has to be a number from end to end, so "7" gives 7 while "" and "7a" give none.
std::optional<int> SelectionId(const std::string& value) {
    int id = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        return std::nullopt;
    return id;
}

}  // namespace

// The result can be handed back to ForStoredValue: a Facebook avatar returns its long id, other
// avatars from the lookups return their selection id as text.
std::string PlayerAvatar::GetOrigin() const {
    return origin.empty() ? std::to_string(selectionId) : origin;
}

PlayerAvatar PlayerAvatars::ForSelectionId(int selectionId) const {
    // The full list is searched for the requested id before the default is tried, so a default
    // entry listed earlier cannot win. With duplicate ids the first listed entry is returned.
    for (int wanted : {selectionId, defaultAvatarSelectionId})
        for (const PlayerAvatar& avatar : playerAvatars)
            if (avatar.selectionId == wanted) {
                PlayerAvatar copy = avatar;
                // Without this, GetOrigin would return an origin set in the settings in place of
                // the selection id.
                copy.origin.clear();
                return copy;
            }
    return PlayerAvatar{};
}

PlayerAvatar PlayerAvatars::ForStoredValue(const std::string& value) const {
    if (FacebookId(value)) {
        // The picture fields come from the catalog's Facebook entry, or the default one if that is
        // missing, while origin keeps the player's own id.
        PlayerAvatar facebook = ForSelectionId(fbAvatarSelectionId);
        facebook.origin = value;
        return facebook;
    }
    // Text that is no number takes the default id directly; a number that is not listed reaches
    // the default inside ForSelectionId.
    return ForSelectionId(SelectionId(value).value_or(defaultAvatarSelectionId));
}

PlayerBadge PlayerBadges::ForSelectionId(int selectionId) const {
    for (int wanted : {selectionId, defaultBadgeSelection})
        for (const PlayerBadge& badge : playerBadges)
            if (badge.selectionId == wanted)
                return badge;
    return PlayerBadge{};
}

std::optional<PlayerBadge> PlayerBadges::ByAchievementName(
    const std::string& achievementName) const {
    // Badges without an achievement name are skipped, so asking for an empty name finds nothing
    // and does not return the first such badge.
    for (const PlayerBadge& badge : playerBadges)
        if (!badge.achievementName.empty() && badge.achievementName == achievementName)
            return badge;
    return std::nullopt;
}

std::optional<BadgeTier> PlayerBadges::GetBadgeTier(int tier) const {
    // An empty tier list gets its own warning, which separates a catalog without tiers from a tier
    // number that is not listed.
    if (badgeTiers.empty()) {
        engine::Log::Warning(
            "[BadgeService] Tier badge list not assigned in the PlayerBadge scriptable object.");
        return std::nullopt;
    }
    for (const BadgeTier& entry : badgeTiers)
        if (entry.badgeTier == tier)
            return entry;
    engine::Log::Warning("[BadgeService] no badge tier entry found for tier: " +
                         std::to_string(tier));
    return std::nullopt;
}

std::vector<PlayerBadge> PlayerBadges::SortedByTier() const {
    std::vector<PlayerBadge> sorted = playerBadges;
    // Sorts a copy, so the catalog keeps its order. The stable sort leaves badges of equal tier in
    // catalog order: tiers 2, 1, 1 come out as second, third, first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PlayerBadge& a, const PlayerBadge& b) { return a.tier < b.tier; });
    return sorted;
}

PlayerAvatars ParsePlayerAvatars(const nlohmann::json& settings) {
    PlayerAvatars avatars;
    Take(settings, "fbAvatarSelectionId", avatars.fbAvatarSelectionId);
    Take(settings, "defaultAvatarSelectionId", avatars.defaultAvatarSelectionId);
    const nlohmann::json& list = Entries(settings, "playerAvatars");
    for (size_t i = 0; i < list.size(); ++i) {
        RequireObject(list[i], "playerAvatars", i);
        PlayerAvatar avatar;
        Take(list[i], "sprite", avatar.sprite);
        Take(list[i], "origin", avatar.origin);
        Take(list[i], "selectionId", avatar.selectionId);
        Take(list[i], "hidden", avatar.hidden);
        avatars.playerAvatars.push_back(std::move(avatar));
    }
    return avatars;
}

PlayerBadges ParsePlayerBadges(const nlohmann::json& settings) {
    PlayerBadges badges;
    Take(settings, "defaultBadgeSelection", badges.defaultBadgeSelection);
    const nlohmann::json& list = Entries(settings, "playerBadges");
    for (size_t i = 0; i < list.size(); ++i) {
        RequireObject(list[i], "playerBadges", i);
        PlayerBadge badge;
        Take(list[i], "spriteBadgeBackdrop", badge.spriteBadgeBackdrop);
        Take(list[i], "spriteBadgeBorder", badge.spriteBadgeBorder);
        Take(list[i], "spriteBadgePin", badge.spriteBadgePin);
        Take(list[i], "achievementName", badge.achievementName);
        Take(list[i], "locaTitle", badge.locaTitle);
        Take(list[i], "locaDescription", badge.locaDescription);
        Take(list[i], "selectionId", badge.selectionId);
        Take(list[i], "tier", badge.tier);
        badges.playerBadges.push_back(std::move(badge));
    }
    // Tiers are a separate list from the badges, and nothing here checks that a badge's tier has
    // an entry; GetBadgeTier returns none for such a tier.
    const nlohmann::json& tiers = Entries(settings, "badgeTiers");
    for (size_t i = 0; i < tiers.size(); ++i) {
        RequireObject(tiers[i], "badgeTiers", i);
        BadgeTier tier;
        Take(tiers[i], "badgeTier", tier.badgeTier);
        Take(tiers[i], "badgeLocaKey", tier.badgeLocaKey);
        Take(tiers[i], "hideTierNumberInBadgeSelection", tier.hideTierNumberInBadgeSelection);
        badges.badgeTiers.push_back(std::move(tier));
    }
    return badges;
}

PlayerAvatars LoadPlayerAvatars() {
    return settings_asset::Load<PlayerAvatars>("Settings/PlayerAvatars", ParsePlayerAvatars);
}

PlayerBadges LoadPlayerBadges() {
    return settings_asset::Load<PlayerBadges>("Settings/PlayerBadges", ParsePlayerBadges);
}

}  // namespace progression
