#pragma once

#include "social/Friends.h"
#include "title/CloudScript.h"

namespace server::title {

// "AddFriend", "RemoveFriend", "AcceptFriend", "DeclineFriend", "InviteFriend", "AcceptInvite",
// "DeclineInvite" and "CancelAction", each acting for the caller towards targetPlayerId.
void RegisterFriendFunctions(CloudScript& scripts, social::Friends& friends);
void UnregisterFriendFunctions(CloudScript& scripts);

}  // namespace server::title
