#pragma once

#include <functional>
#include <string>

#include "progression/PlayerChoices.h"
#include "progression/ProfileCatalog.h"

namespace progression {

// Every player's avatar: a selection id of the definitions, or a Facebook user id.
class AvatarService {
  public:
    static constexpr const char* SELECTED_AVATAR = "avatar";

    AvatarService(FirebaseConnector& connector, PlayerAccount& account, PlayerAvatars avatars);

    // The player's avatar; the default one for an empty or unknown id.
    PlayerAvatar GetPlayerAvatar(const std::string& playerId) const;
    // The stored value ("" while unknown).
    std::string GetAvatarValue(const std::string& playerId) const;
    bool IsDefault(const std::string& playerId) const;
    // The player's stored choice is being read.
    bool Loading(const std::string& playerId) const { return choices_.Reading(playerId); }
    PlayerAvatar GetPlayerAvatarForLocalSelectionId(int selectionId) const {
        return avatars_.ForSelectionId(selectionId);
    }
    const PlayerAvatars& Definitions() const { return avatars_; }

    // Reads the player's stored choice while only the default is known.
    void EnsureLoaded(const std::string& playerId);
    // The own choice; the Facebook avatar stores the Facebook id when the account has one.
    void UploadPlayerAvatar(const PlayerAvatar& avatar, const std::string& facebookId = {});
    void DirectAvatarUpdate(const std::string& playerId, const std::string& value) {
        choices_.Put(playerId, value);
    }
    // A random avatar of the regular ones, for a new player.
    void PickAndPersistRandomAvatar(const std::function<int(int, int)>& random);

    engine::Event<const std::string&>& OnPlayerAvatarUpdated() { return choices_.OnChanged; }

  private:
    PlayerAvatars avatars_;
    PlayerChoices choices_;
};

}  // namespace progression
