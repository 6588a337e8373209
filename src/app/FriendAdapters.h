#pragma once

#include <memory>
#include <string>

#include "engine/Event.h"
#include "session/SessionServices.h"

namespace backend {
class AccountService;
class PlayFabService;
}  // namespace backend
namespace progression {
class ScoreService;
}
namespace social {
class FriendService;
class ScoreFriendData;
}  // namespace social

namespace app {

// The session's view of the friend service: the refresh loop, the rematch invitation and the
// withdrawal of an open invitation from the matchmaking popup.
class SessionFriends final : public session::FriendService {
  public:
    explicit SessionFriends(social::FriendService& friends);

    void StartUpdate() override;
    void StopUpdate() override;
    void Invite(const std::string& playFabId) override;
    int InviteAliveTime() const override;
    void CancelAction(const std::string& playFabId) override;
    engine::Event<bool>& OnInviteCanceled() override { return canceled_; }

  private:
    social::FriendService& friends_;
    engine::Event<bool> canceled_;
    engine::Subscription forward_;
};

// The friend service of a run with a backend and the friend data it reads from the scores.
class FriendServices {
  public:
    FriendServices(backend::PlayFabService& queue, backend::AccountService& account,
                   progression::ScoreService& scores);
    ~FriendServices();  // uninstalls the service
    FriendServices(const FriendServices&) = delete;
    FriendServices& operator=(const FriendServices&) = delete;

    void Plug(session::SessionServices& services);

  private:
    std::unique_ptr<social::ScoreFriendData> data_;
};

}  // namespace app
