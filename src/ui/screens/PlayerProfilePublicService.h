#pragma once

#include <string>

#include "engine/Singleton.h"

namespace ui {

// The player whose profile opens next: the screen that was tapped sets it, the profile screen
// reads it when shown and clears it when closed.
class PlayerProfilePublicService : public engine::CSingleton<PlayerProfilePublicService> {
  public:
    static constexpr const char* SceneName = "PlayerProfile";

    const std::string& CurrentlySelectedPlayerId() const { return currentlySelectedPlayerId_; }
    const std::string& CurrentlySelectedDisplayName() const {
        return currentlySelectedDisplayName_;
    }
    void Select(std::string playerId, std::string displayName) {
        currentlySelectedPlayerId_ = std::move(playerId);
        currentlySelectedDisplayName_ = std::move(displayName);
    }
    void FlushPlayerData() { Select({}, {}); }

  private:
    friend class engine::CSingleton<PlayerProfilePublicService>;
    PlayerProfilePublicService() = default;
    std::string currentlySelectedPlayerId_;
    std::string currentlySelectedDisplayName_;
};

// Opens the profile of that player over the current screen (an open profile shows the new
// player instead). The own id, or an empty one, opens the own profile with its full
// statistics; `displayName` may be empty: the player's score record names him then.
void OpenPlayerProfile(const std::string& playerId, const std::string& displayName);

}  // namespace ui
