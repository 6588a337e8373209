#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "backend/FrameTimers.h"
#include "backend/PlayFabCommand.h"
#include "engine/Event.h"
#include "online/SharedData.h"
#include "session/ServerRecord.h"
#include "session/SessionTypes.h"

namespace backend {
class AccountService;
class PlayFabService;
}  // namespace backend

namespace online {

using session::MatchmakingStates;

enum class MatchStates : int32_t {
    None = 0,
    Preparing = 1,
    Waiting = 2,
    Running = 3,
    Failed = 4,
    Leaved = 5
};
const char* MatchStateName(MatchStates state);

// Finds an opponent (a matchmaking ticket in the queue of the active rule set, or a match id
// agreed with a friend), prepares the match, polls its shared data while it runs, and sends the
// local player's turns, time-out claims and leaving. Everything goes through the command queue;
// the polls run on the queue's clock. Broken preconditions throw the exceptions of
// backend/PlayFabExceptions.h. Main thread only.
class PlayNetService {
  public:
    // How long a prepared match may stay without the partner, in milliseconds.
    static constexpr int64_t PreapreTimeout = 25000;
    static constexpr double kFirstTicketPoll = 6.0;
    static constexpr double kTicketPoll = 5.0;
    static constexpr double kDataPoll = 3.6;
    static constexpr double kWaitingPoll = 1.4;

    PlayNetService(backend::PlayFabService& queue, const backend::AccountService& account);
    ~PlayNetService();
    PlayNetService(const PlayNetService&) = delete;
    PlayNetService& operator=(const PlayNetService&) = delete;

    // The service of the running program, once installed.
    static PlayNetService& Instance();
    static bool HasInstance();
    static void Install(std::unique_ptr<PlayNetService> service);

    void StartMatchmaking();
    // A match with a friend under an agreed match id ("A:B", the two PlayFab ids).
    void StartFriendMatch(const std::string& ID);
    void StopMatchmaking();
    // One step of the local player, squares "X/Y"; the turn goes out when turnEnd is set.
    void SendAction(const std::string& targetLine, const std::string& sourceLine, bool turnEnd);
    // Claims that the opponent's turn ran out.
    void SendTimeout();
    // gameEndend: the game was decided; otherwise the player gives up.
    void SendLeave(bool gameEndend);
    std::string GetDataValue(const std::string& key) const;

    using RecordDone = std::function<void(std::optional<session::ServerRecord>)>;
    static constexpr int kRecordAttempts = 6;
    static constexpr double kRecordRetrySeconds = 2.0;
    // The server's record of the last prepared match once it has ended there (asked again a
    // few times while it still runs); none when it cannot be had.
    void FetchRecord(RecordDone done, int attemptsLeft = kRecordAttempts);
    // The id of the last match prepared, kept after the match.
    const std::string& GetLastMatchId() const { return LastMatchId; }

    bool HasActiveRequest() const {
        return ActiveRequest != nullptr || !ActiveID.empty() || ActiveRoutine.has_value();
    }
    bool IsMatchActive() const { return MatchState == MatchStates::Running; }
    bool IsFriendMatch() const { return friendGame; }
    const std::string& GetEnemyName() const { return EnemyPlayerName; }
    const std::string& GetEnemyPlayFabId() const { return EnemyPlayFabId; }
    MatchmakingStates GetMatchmakingState() const { return MatchmakingState; }
    MatchStates GetMatchState() const { return MatchState; }
    // The own PlayFab id; empty without a login.
    std::string OwnPlayFabId() const;

    engine::Event<MatchmakingStates> OnMatchmakingStateChanged;
    engine::Event<MatchStates> OnMatchStateChanged;
    engine::Event<const SharedData&> OnMatchDataChanged;
    engine::Event<bool> OnActionSubmitted;
    engine::Event<bool> OnTimeoutSubmitted;
    // The opponent's id and name are known: the matchmaking popup shows them.
    engine::Event<const std::string&, const std::string&> OnEnemyKnown;
    // A friend never joined: the matchmaking popup goes.
    engine::Event<> OnFriendMatchTimeout;

  private:
    using Result = backend::PlayFabCommand::Result;
    using Command = std::shared_ptr<backend::PlayFabCommand>;

    void CheckLogin(const char* message) const;
    void CheckIdle() const;
    void CheckRunning(const char* message) const;
    using Success = void (PlayNetService::*)(const Result&);
    using Failure = void (PlayNetService::*)(const backend::PlayFabError&, bool retry);
    // Fills the command's handlers. An answer that comes after a reset belongs to an earlier
    // search or match and is dropped, as is one that comes after the service is gone.
    void Handle(backend::PlayFabCommand& command, Success success, Failure failure);
    void Send(const Command& command, Success success, Failure failure);
    void DelayedRequesting(double wait);
    void SetMatchmaking(MatchmakingStates state);
    void SetMatch(MatchStates state);
    void Reset();
    void EndMatch();

    void TicketCreated(const Result& result);
    void TicketStatus(const Result& result);
    void MatchmakingFailed(const backend::PlayFabError& error, bool retry);
    void PrepareMatch(const std::string& id);
    void Prepared(const Result& result);
    void MatchData(const Result& result);
    bool WaitedTooLong();
    void EnemyProfile(const Result& result);
    // A retry only logs its line; a final failure logs its error line and fails the match.
    void MatchFailed(bool retry, const char* retryLine, const char* errorLine);
    void MatchDataFailed(const backend::PlayFabError& error, bool retry);
    void Canceled(const Result& result);
    void CancelFailed(const backend::PlayFabError& error, bool retry);
    void ActionAnswered(const Result& result);
    void ActionFailed(const backend::PlayFabError& error, bool retry);
    void TimeoutAnswered(const Result& result);
    void TimeoutFailed(const backend::PlayFabError& error, bool retry);

    backend::PlayFabService& queue_;
    backend::FrameTimers& timers_;
    const backend::AccountService& account_;

    std::string ActiveID;
    std::string LastMatchId;
    Command ActiveRequest;
    std::optional<backend::FrameTimers::Id> ActiveRoutine;
    SharedData Data;
    std::string EnemyPlayerName;
    std::string EnemyPlayFabId;
    MatchmakingStates MatchmakingState = MatchmakingStates::None;
    MatchStates MatchState = MatchStates::None;
    std::string sourceStorage;
    std::string targetStorage;
    bool friendGame = false;
    double WaitingStart = 0.0;
    // Counts resets: an answer that belongs to an earlier search or match is ignored.
    uint64_t generation_ = 0;
    engine::Subscription gameWinner_;
    engine::Subscription gameEnd_;
    std::shared_ptr<const char> alive_ = std::make_shared<const char>();
};

}  // namespace online
