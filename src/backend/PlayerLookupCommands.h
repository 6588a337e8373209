#pragma once

#include <string>

#include "backend/PlayFabCommand.h"

// Look-ups of other players.
namespace backend {

// The profile (display name) of a player.
class GetPlayerProfile : public PlayFabCommand {
  public:
    std::string PlayFabId;
    std::string_view ClassName() const override { return "GetPlayerProfile"; }
    void Execute() override;
};

// The account information (with its PlayFab id) of the player with this display name.
class GetAccountInfoByDisplayName : public PlayFabCommand {
  public:
    std::string DisplayName;
    std::string_view ClassName() const override { return "GetAccountInfoByDisplayName"; }
    void Execute() override;
};

class GetFriendList : public PlayFabCommand {
  public:
    GetFriendList() { Limit = QueueLimits::Single; }
    std::string_view ClassName() const override { return "GetFriendList"; }
    void Execute() override;
};

}  // namespace backend
