/*
 * Forwards the session's account and match interfaces to the backend account and the online
 * services, which are held by reference and must outlive the adapters. Queries and events pass
 * straight through, while the operations that start, stop or send something turn an exception into
 * a log entry. Where the interface returns a bool, the caller also learns of the refusal.
 */
#include "app/ServiceAdapters.h"

#include <exception>

#include "backend/AccountService.h"
#include "engine/Log.h"
#include "online/CasualNetService.h"
#include "online/PlayNetService.h"

namespace app {
namespace {

// Runs a service operation; a refusal is logged and answered false.
template <typename F>
bool Refusable(F operation) {
    // True means only that the operation did not throw; whether a send arrived is told by the
    // submitted events. Exceptions not derived from std::exception still pass through.
    try {
        operation();
        return true;
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[PlayNetService] ") + e.what());
        return false;
    }
}

}  // namespace

bool SessionAccount::IsLoggedIn() const {
    return account_.IsLoggedIn();
}

void SessionAccount::Login() {
    try {
        account_.Login();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[AccountService] ") + e.what());
    }
}

bool SessionAccount::AnyLinked() const {
    return account_.AnyLinked();
}

std::string SessionAccount::DisplayName() const {
    // An account without a display name gives an empty string.
    return account_.GetDisplayName().value_or("");
}

engine::Event<bool>& SessionAccount::OnLogin() {
    return account_.OnLogin;
}

bool SessionMatch::HasActiveRequest() const {
    return net_.HasActiveRequest();
}

void SessionMatch::StartMatchmaking() {
    // The result is dropped because the interface returns nothing; a refusal shows only in the
    // log.
    Refusable([&] { net_.StartMatchmaking(); });
}

void SessionMatch::StopMatchmaking() {
    Refusable([&] { net_.StopMatchmaking(); });
}

void SessionMatch::StartFriendMatch(const std::string& matchId) {
    Refusable([&] { net_.StartFriendMatch(matchId); });
}

bool SessionMatch::IsMatchActive() const {
    return net_.IsMatchActive();
}

bool SessionMatch::IsFriendGame() const {
    return net_.IsFriendMatch();
}

std::string SessionMatch::EnemyPlayFabId() const {
    return net_.GetEnemyPlayFabId();
}

engine::Event<session::MatchmakingStates>& SessionMatch::OnMatchmakingStateChanged() {
    return net_.OnMatchmakingStateChanged;
}

std::string SessionMatch::EnemyName() const {
    return net_.GetEnemyName();
}

bool SessionMatch::LocalPlayerStarted() const {
    // The && reads starter only after the lookup succeeded. With "StartPlayer" holding "A" and the
    // own id "A" the answer is true, with "B" it is false. A refused lookup also gives false, the
    // same answer as when the opponent starts.
    std::string starter;
    return Refusable([&] { starter = net_.GetDataValue("StartPlayer"); }) &&
           starter == net_.OwnPlayFabId();
}

bool SessionMatch::SendAction(const std::string& target, const std::string& start, bool turnEnd) {
    return Refusable([&] { net_.SendAction(target, start, turnEnd); });
}

void SessionMatch::SendLeave(bool gameEnded) {
    Refusable([&] { net_.SendLeave(gameEnded); });
}

bool SessionMatch::SendTimeout() {
    return Refusable([&] { net_.SendTimeout(); });
}

engine::Event<bool>& SessionMatch::OnActionSubmitted() {
    return net_.OnActionSubmitted;
}

engine::Event<bool>& SessionMatch::OnTimeoutSubmitted() {
    return net_.OnTimeoutSubmitted;
}

// This event comes from the move exchange, the one use made of it here; the rest is answered by
// the match service.
engine::Event<rules::Players>& SessionMatch::OnPlayerLeft() {
    return exchange_.OnPlayerLeft;
}

std::string SessionMatch::MatchId() const {
    return net_.GetLastMatchId();
}

void SessionMatch::FetchRecord(std::function<void(std::optional<session::ServerRecord>)> done) {
    net_.FetchRecord(std::move(done));
}

}  // namespace app
