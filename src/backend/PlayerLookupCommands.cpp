/*
 * Looks up other players' profiles, accounts and friends by passing each command's fields to one
 * API call, whose answer comes back through the Succeeded and Failed callbacks.
 */
#include "backend/PlayerLookupCommands.h"

#include "backend/PlayFabApi.h"

namespace backend {

void GetPlayerProfile::Execute() {
    Api().GetPlayerProfile({PlayFabId}, Succeeded<GetPlayerProfileResult>(), Failed());
}

void GetAccountInfoByDisplayName::Execute() {
    GetAccountInfoRequest request;
    request.TitleDisplayName = DisplayName;
    Api().GetAccountInfo(request, Succeeded<GetAccountInfoResult>(), Failed());
}

void GetFriendList::Execute() {
    Api().GetFriendsList({false, false}, Succeeded<GetFriendsListResult>(), Failed());
}

}  // namespace backend
