/*
 * Connects the session to the run's single friend service. FriendServices builds and installs that
 * service on the command queue, the account and the score data, and its Plug gives the session a
 * SessionFriends. That adapter forwards calls to the service and relays cancelled invitations back
 * as a bare success flag. Plug reads the installed instance, so it belongs within the lifetime of
 * FriendServices.
 */
#include "app/FriendAdapters.h"

#include "engine/Log.h"
#include "social/FriendService.h"
#include "social/ScoreFriendData.h"
#include "ui/screens/ScreenParts.h"

namespace app {

SessionFriends::SessionFriends(social::FriendService& friends) : friends_(friends) {
    // The handler captures this; forward_ is declared after canceled_, so it is destroyed first.
    forward_ = friends_.OnInviteCanceled.Subscribe(
        [this](social::Friend&, bool success) { canceled_.Raise(success); });
}

void SessionFriends::StartUpdate() {
    if (!friends_.IsUpdating())
        friends_.StartUpdate();
}

void SessionFriends::StopUpdate() {
    if (friends_.IsUpdating())
        friends_.StopUpdate();
}

void SessionFriends::Invite(const std::string& playFabId) {
    if (playFabId.empty()) {
        engine::Log::Warning("FriendService: no player to invite");
        return;
    }
    friends_.Invite(playFabId);
}

int SessionFriends::InviteAliveTime() const {
    return friends_.Settings.InviteAliveTime;
}

void SessionFriends::CancelAction(const std::string& playFabId) {
    // An unlisted player gets the answer before this call returns.
    if (!friends_.HasFriend(playFabId)) {
        // Nothing is open towards a player who is not listed.
        canceled_.Raise(true);
        return;
    }
    friends_.CancelAction(playFabId);
}

FriendServices::FriendServices(backend::PlayFabService& queue, backend::AccountService& account,
                               progression::ScoreService& scores)
    : data_(std::make_unique<social::ScoreFriendData>(scores)) {
    social::FriendHooks hooks;
    hooks.profileEvent = [](const std::string& name, const std::string& value) {
        if (session::SessionServices* services = ui::Services())
            services->sdk->LogProfileEvent(name, value);
    };
    social::FriendService::Install(
        std::make_unique<social::FriendService>(queue, account, *data_, std::move(hooks)));
}

FriendServices::~FriendServices() {
    // Runs before data_ is destroyed, as the service was built on a reference to it.
    social::FriendService::Install(nullptr);
}

void FriendServices::Plug(session::SessionServices& services) {
    services.friends = std::make_unique<SessionFriends>(social::FriendService::Instance());
}

}  // namespace app
