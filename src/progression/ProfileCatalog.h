#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace progression {

// One avatar a player can show. `origin` is set on copies that show a Facebook picture.
struct PlayerAvatar {
    std::string sprite;
    std::string origin;
    int selectionId = 0;
    bool hidden = false;

    // `origin`, or the selection id as text when there is none.
    std::string GetOrigin() const;
};

struct PlayerAvatars {
    std::vector<PlayerAvatar> playerAvatars;
    int fbAvatarSelectionId = 1;
    int defaultAvatarSelectionId = 2;

    // A copy of the definition with that id, else of the default one.
    PlayerAvatar ForSelectionId(int selectionId) const;
    // What a stored value shows: a selection id, a Facebook id (6 to 20 digits), else the
    // default avatar.
    PlayerAvatar ForStoredValue(const std::string& value) const;
};

struct PlayerBadge {
    std::string spriteBadgeBackdrop;
    std::string spriteBadgeBorder;
    std::string spriteBadgePin;
    std::string achievementName;  // empty: no achievement unlocks it
    std::string locaTitle;
    std::string locaDescription;
    int selectionId = 0;
    int tier = 0;
};

struct BadgeTier {
    int badgeTier = 0;
    std::string badgeLocaKey;
    bool hideTierNumberInBadgeSelection = false;
};

struct PlayerBadges {
    std::vector<PlayerBadge> playerBadges;
    std::vector<BadgeTier> badgeTiers;
    int defaultBadgeSelection = 0;

    // A copy of the definition with that id, else of the default one.
    PlayerBadge ForSelectionId(int selectionId) const;
    std::optional<PlayerBadge> ByAchievementName(const std::string& achievementName) const;
    std::optional<BadgeTier> GetBadgeTier(int tier) const;
    // The definitions by tier, stable within a tier.
    std::vector<PlayerBadge> SortedByTier() const;
};

// Read from the settings assets; members that are missing keep their defaults. Throws
// std::invalid_argument naming the entry for a definition that is not an object.
PlayerAvatars ParsePlayerAvatars(const nlohmann::json& settings);
PlayerBadges ParsePlayerBadges(const nlohmann::json& settings);
// "Settings/PlayerAvatars" and "Settings/PlayerBadges" of the game's assets; empty lists
// (logged) when they cannot be read.
PlayerAvatars LoadPlayerAvatars();
PlayerBadges LoadPlayerBadges();

}  // namespace progression
