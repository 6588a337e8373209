/*
 * Resolves a player's stored badge choice into a badge definition and guards which badge the own
 * player may store. The choices live in one PlayerChoices under the "badge" key; a lookup uses
 * what that holds and otherwise falls back to the default badge.
 */
#include "progression/BadgesService.h"

#include "engine/Log.h"

namespace progression {

BadgesService::BadgesService(FirebaseConnector& connector, PlayerAccount& account,
                             PlayerBadges badges, Achieved achieved)
    : badges_(std::move(badges)),
      achieved_(std::move(achieved)),
      choices_(
          connector, account, SELECTED_BADGE, "UpdateBadge",
          {"[BadgesService] player <id> is not logged in.", "[BadgeService] Score submitting done",
           "[BadgeService] Uncompleted task end(score submit)"}) {}

PlayerBadge BadgesService::GetPlayerBadge(const std::string& playerId) const {
    const std::optional<nlohmann::json> stored = choices_.Get(playerId);
    // A missing or non-integer choice, such as the string "3", shows the default badge instead of
    // making get<int> throw.
    if (!stored || !stored->is_number_integer())
        return badges_.ForSelectionId(badges_.defaultBadgeSelection);
    return badges_.ForSelectionId(stored->get<int>());
}

bool BadgesService::IsDefault(const std::string& playerId) const {
    return GetPlayerBadge(playerId).selectionId == badges_.defaultBadgeSelection;
}

bool BadgesService::IsUnlocked(const PlayerBadge& badge) const {
    // A badge above tier 0 without an achievement name stays locked, as does one asked about while
    // no Achieved callback is set.
    return badge.selectionId == badges_.defaultBadgeSelection || badge.tier == 0 ||
           (!badge.achievementName.empty() && achieved_ && achieved_(badge.achievementName));
}

void BadgesService::EnsureLoaded(const std::string& playerId) {
    if (!playerId.empty() && IsDefault(playerId) && !choices_.Reading(playerId))
        choices_.Read(playerId);
}

bool BadgesService::UploadSelectedPlayerBadge(const PlayerBadge& badge) {
    if (!IsUnlocked(badge)) {
        engine::Log::Warning("[BadgeService] badge " + std::to_string(badge.selectionId) +
                             " is locked");
        return false;
    }
    return choices_.UploadOwn(badge.selectionId);
}

}  // namespace progression
