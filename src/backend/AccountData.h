#pragma once

#include <optional>
#include <string>

#include "backend/PlayFabModels.h"

namespace backend {

// The logged-in account, built from a login result.
class AccountData {
  public:
    // The profile is `profile` when given, else the login's, else empty.
    explicit AccountData(const LoginResult& login,
                         std::optional<PlayerProfileModel> profile = std::nullopt);

    EntityKey Entity;
    std::string PlayfabID;
    PlayerProfileModel Profile;
    UserAccountInfo Account;

    const std::string& GetPlayFabID() const { return PlayfabID; }
    const std::string& GetEntityID() const { return Entity.Id; }
    const std::string& GetEntityType() const { return Entity.Type; }
    const PlayerProfileModel& GetProfile() const { return Profile; }
    PlayerProfileModel& GetProfile() { return Profile; }
    const UserAccountInfo& GetAccount() const { return Account; }
    UserAccountInfo& GetAccount() { return Account; }
    // The key of the account's entity objects.
    EntityKey GenerateKey() const { return Entity; }
};

}  // namespace backend
