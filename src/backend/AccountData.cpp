/*
 * Builds the account from a login result, leaving members without data in their default state. A
 * profile passed in wins over the login's, even when it is empty.
 */
#include "backend/AccountData.h"

namespace backend {

AccountData::AccountData(const LoginResult& login, std::optional<PlayerProfileModel> profile)
    : PlayfabID(login.PlayFabId) {
    if (login.EntityToken)
        Entity = login.EntityToken->Entity;
    const auto& info = login.InfoResultPayload;
    if (profile) {
        Profile = std::move(*profile);
    } else if (info && info->PlayerProfile) {
        Profile = *info->PlayerProfile;
    }
    if (info && info->AccountInfo)
        Account = *info->AccountInfo;
}

}  // namespace backend
