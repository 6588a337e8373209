#pragma once

#include <string>

#include "session/SessionServices.h"

namespace backend {
class AccountService;
}
namespace online {
class CasualNetService;
class PlayNetService;
}  // namespace online

namespace app {

// The session's view of the backend account service.
class SessionAccount final : public session::AccountService {
  public:
    explicit SessionAccount(backend::AccountService& account) : account_(account) {}

    bool IsLoggedIn() const override;
    // The device login; a refused start (already logged in, a request running) is logged, not
    // thrown into the start-up, which then waits for the answer of the login already made.
    void Login() override;
    bool AnyLinked() const override;
    std::string DisplayName() const override;
    engine::Event<bool>& OnLogin() override;

  private:
    backend::AccountService& account_;
};

// The session's view of the online match: the match service and the move exchange. A send the
// service refuses (no match any more, no login) is logged and reported as refused: it never
// breaks off the tap or the timer step that made it.
class SessionMatch final : public session::MatchService {
  public:
    SessionMatch(online::PlayNetService& net, online::CasualNetService& exchange)
        : net_(net), exchange_(exchange) {}

    bool HasActiveRequest() const override;
    void StartMatchmaking() override;
    void StopMatchmaking() override;
    void StartFriendMatch(const std::string& matchId) override;
    bool IsMatchActive() const override;
    bool IsFriendGame() const override;
    std::string EnemyPlayFabId() const override;
    engine::Event<session::MatchmakingStates>& OnMatchmakingStateChanged() override;
    std::string EnemyName() const override;
    bool LocalPlayerStarted() const override;
    bool SendAction(const std::string& target, const std::string& start, bool turnEnd) override;
    void SendLeave(bool gameEnded) override;
    bool SendTimeout() override;
    engine::Event<bool>& OnActionSubmitted() override;
    engine::Event<bool>& OnTimeoutSubmitted() override;
    engine::Event<rules::Players>& OnPlayerLeft() override;
    std::string MatchId() const override;
    void FetchRecord(std::function<void(std::optional<session::ServerRecord>)> done) override;

  private:
    online::PlayNetService& net_;
    online::CasualNetService& exchange_;
};

}  // namespace app
