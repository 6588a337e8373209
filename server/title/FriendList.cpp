// The friend list of the caller.
#include "title/TitleApi.h"

namespace server::title {

std::string TitleApi::GetFriendsList(Call& call) {
    auto& p = call.params;
    // Accepted for the usual clients; the reply always holds names, tags and presence.
    p.Bool("IncludeFacebookFriends", false);
    p.Bool("IncludeSteamFriends", false);
    if (p.Find("ProfileConstraints"))
        p.Object("ProfileConstraints");
    return friends_.List(call.Caller().playFabId);
}

}  // namespace server::title
