#pragma once

#include <functional>
#include <string>

#include "progression/PlayerChoices.h"
#include "progression/ProfileCatalog.h"

namespace progression {

// Every player's badge; badges beyond the first tier are unlocked by achievements.
class BadgesService {
  public:
    static constexpr const char* SELECTED_BADGE = "badge";
    // Whether an achievement ("A26") is complete.
    using Achieved = std::function<bool(const std::string& achievementName)>;

    BadgesService(FirebaseConnector& connector, PlayerAccount& account, PlayerBadges badges,
                  Achieved achieved);

    PlayerBadge GetPlayerBadge(const std::string& playerId) const;
    PlayerBadge GetPlayerBadgeFromSelectionId(int selectionId) const {
        return badges_.ForSelectionId(selectionId);
    }
    bool IsDefault(const std::string& playerId) const;
    const PlayerBadges& Definitions() const { return badges_; }
    // The default badge, a badge of tier 0, or one whose achievement is complete.
    bool IsUnlocked(const PlayerBadge& badge) const;

    void EnsureLoaded(const std::string& playerId);
    // Stores the own choice; a locked badge is refused (false).
    bool UploadSelectedPlayerBadge(const PlayerBadge& badge);
    void DirectBadgeUpdate(const std::string& playerId, int selectionId) {
        choices_.Put(playerId, selectionId);
    }

    engine::Event<const std::string&>& OnPlayerBadgeUpdated() { return choices_.OnChanged; }

  private:
    PlayerBadges badges_;
    Achieved achieved_;
    PlayerChoices choices_;
};

}  // namespace progression
