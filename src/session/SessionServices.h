#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "rules/Types.h"
#include "session/ServerRecord.h"
#include "session/SessionTypes.h"
#include "settings/Difficulty.h"

namespace engine {
class SceneObject;
}

namespace session {

class GameMode;

// What the scene flow asks of the services built on top of it (account, friends, SDKs, online
// play, version text, popups, statistics, sound, texts). The session only knows these
// interfaces; the program plugs the real services in. Each default below logs what it was asked
// and does nothing visible, which is what an installation without a backend gets.

class AccountService {
  public:
    virtual ~AccountService() = default;
    virtual bool IsLoggedIn() const = 0;
    // Starts the device login; the answer comes through OnLogin (true on success).
    virtual void Login() = 0;
    // An outside identity (Google, Facebook) is linked to the account.
    virtual bool AnyLinked() const = 0;
    virtual std::string DisplayName() const = 0;
    // The own avatar's selection id; empty while the player has the default one.
    virtual std::string AvatarSelection() const { return {}; }
    virtual engine::Event<bool>& OnLogin() = 0;
};

class FriendService {
  public:
    virtual ~FriendService() = default;
    // The periodic friend list refresh while the menus are shown.
    virtual void StartUpdate() = 0;
    virtual void StopUpdate() = 0;
    virtual void Invite(const std::string& playFabId) = 0;

    static constexpr int DEFAULT_INVITE_ALIVE_TIME = 180;
    // Seconds an invitation stays open.
    virtual int InviteAliveTime() const { return DEFAULT_INVITE_ALIVE_TIME; }
    // Withdraws the open invitation towards that player; OnInviteCanceled tells the outcome
    // (true when it is withdrawn).
    virtual void CancelAction(const std::string& playFabId) = 0;
    virtual engine::Event<bool>& OnInviteCanceled() = 0;
};

class SdkManager {
  public:
    virtual ~SdkManager() = default;
    virtual void InitMobileUtilities() = 0;
    virtual void InitFirebase() = 0;
    virtual void InitAppsflyer() = 0;
    // The Facebook SDK: the start-up initialises it when it is not yet and reports activation.
    virtual bool FacebookInitialized() const = 0;
    virtual void InitFacebook(std::function<void(bool ok)> done) = 0;
    virtual void FacebookActivateApp() = 0;
    virtual void InitGameService() = 0;
    // The advert SDK; its start-up step requests the main menu.
    virtual void InitAATKit() = 0;
    // Asks for a full-screen advert; true when one is shown. No full-screen advert pending.
    virtual bool ShowInterstitial() = 0;
    virtual bool ResultInterstitialDone() const = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    virtual void LogGameEvent(const std::string& sdkEvent, int difficulty, GameSetup setup) = 0;
    virtual void LogGenericEvent(const std::string& sdkEvent) = 0;
    // Sent as sdkEvent + "_" + suffix.
    virtual void LogProfileEvent(const std::string& sdkEvent, const std::string& suffix) = 0;
    virtual void LogTimeTracking(const std::string& sdkEvent) = 0;
    static GameSetup GetGameSetUp(bool isTimeoutBot, bool isQuickmatch, bool isFriendmatch);
};

// A scored match as the match history keeps it.
struct PlayedMatch {
    std::string opponentId;
    std::string opponentName;
    rules::GameEnd result = rules::GameEnd::Running;
    settings::ColorSelectionTypes colour = settings::ColorSelectionTypes::White;
    std::string matchKey{};
};

// Online matchmaking and the running online match.
class MatchService {
  public:
    virtual ~MatchService() = default;
    virtual bool HasActiveRequest() const = 0;
    virtual void StartMatchmaking() = 0;
    // Stops the search; the state event tells how it ended (Aboard, or StopFailed).
    virtual void StopMatchmaking() = 0;
    // The match agreed with a friend under its id.
    virtual void StartFriendMatch(const std::string& matchId) = 0;
    virtual bool IsMatchActive() const = 0;
    virtual bool IsFriendGame() const = 0;
    virtual std::string EnemyPlayFabId() const = 0;
    virtual engine::Event<MatchmakingStates>& OnMatchmakingStateChanged() = 0;

    // The running online match.
    virtual std::string EnemyName() const = 0;
    // The shared value "StartPlayer" names the local player.
    virtual bool LocalPlayerStarted() const = 0;
    // One step of the local player: squares as "X/Y"; turnEnd when the turn passed with it.
    // False (logged) when the service refused it; then no answer comes.
    virtual bool SendAction(const std::string& target, const std::string& start, bool turnEnd) = 0;
    virtual void SendLeave(bool gameEnded) = 0;
    // Claims that the opponent's turn ran out; false (logged) when refused, with no answer.
    virtual bool SendTimeout() = 0;
    // Answers of SendAction and SendTimeout (true on success).
    virtual engine::Event<bool>& OnActionSubmitted() = 0;
    virtual engine::Event<bool>& OnTimeoutSubmitted() = 0;
    // A side left the online match.
    virtual engine::Event<rules::Players>& OnPlayerLeft() = 0;

    // The running (or just ended) online match's id; empty when there is none.
    virtual std::string MatchId() const { return {}; }
    // Asks the server for its record of the online match that just ended; done gets it on the
    // main thread, or none when the server cannot give it.
    virtual void FetchRecord(std::function<void(std::optional<ServerRecord>)> done) {
        done(std::nullopt);
    }
};

// The version text of the screens.
class VersionHelper {
  public:
    virtual ~VersionHelper() = default;
    virtual void UpdateVersion(int difficulty) = 0;
};

class SessionPopups {
  public:
    virtual ~SessionPopups() = default;
    // The account reminder "NewPlayerBoarding"; its account-creation part belongs to `owner`.
    virtual void ShowNewPlayerBoarding(GameMode& owner) = 0;
};

// The popups of a running match.
class MatchPopups {
  public:
    virtual ~MatchPopups() = default;
    // The draw offer with the moves left; accept runs when the player takes the draw. False when
    // it could not be shown.
    virtual bool ShowDrawPopup(int emptyMoveCounter, std::function<void()> accept) = 0;
    // The leave warning, shown; null when it cannot be created. Its confirm button is
    // "Container_PopUpPanel/Container_Buttons/Button_Confirm".
    virtual engine::SceneObject* ShowLeaveWarning() = 0;
    // A named popup ("PlayerTimeout", "OpponentTimeout", "OpponentLeft", "NoConnection");
    // false when there is no such popup.
    virtual bool ShowPopup(const std::string& name) = 0;
    // The matchmaking popup: its state events ("MatchSearch", "MatchFound"), hiding it, and the
    // opponent it shows.
    virtual void SetMatchmakingEvent(const std::string& event) = 0;
    virtual void HideMatchmaking() = 0;
    virtual void InitEnemy(const std::string& playFabId, const std::string& name) = 0;
};

// The board's overlays. The match asks; the view decides nothing. Targets are token or square
// objects of the board.
class BoardViewPort {
  public:
    virtual ~BoardViewPort() = default;
    virtual void HighlightTokensValidForSelection(const std::vector<engine::SceneObject*>& tokens,
                                                  bool tokenSelected) = 0;
    virtual void UnHighlightTokensValidForSelection() = 0;
    virtual void HighlightSelectedToken(engine::SceneObject* token) = 0;
    virtual void UnHighlightSelectedTokens(engine::SceneObject* token) = 0;
    virtual void HighlightNextPossibleMovesTarget(engine::SceneObject* target, bool multi) = 0;
    virtual void HighlightNextPossibleMovesTargetLast(engine::SceneObject* target, bool multi) = 0;
    virtual void HighlightNextPossibleMovesTargetCapture(engine::SceneObject* target,
                                                         bool multi) = 0;
    virtual void UnHighlightNextPossibleMovesTargets() = 0;
    virtual void ShowEmptySelection(engine::SceneObject* target) = 0;
    virtual void ShowTokenCracking(engine::SceneObject* square) = 0;
    virtual void ShowTokenDestruction(engine::SceneObject* square) = 0;
    virtual void ShowMultiRewardFromTopLeft(engine::SceneObject* square) = 0;
    virtual void ShowMultiRewardFromTopRight(engine::SceneObject* square) = 0;
    virtual void ShowMultiRewardFromBottomLeft(engine::SceneObject* square) = 0;
    virtual void ShowMultiRewardFromBottomRight(engine::SceneObject* square) = 0;
    virtual void HighlightTokenAsKing(engine::SceneObject* token, rules::Players owner,
                                      settings::ColorSelectionTypes colour) = 0;
    virtual void UpdateTokenCounter(rules::Players player, int count,
                                    settings::ColorSelectionTypes colour) = 0;
    virtual void UpdateInfoBubbles(bool mandatoryCapture, rules::Players activePlayer,
                                   int emptyMoveCounter) = 0;
    virtual void ShowWinningTransition(float duration) = 0;
    virtual void ShowDefeatTransition(float duration) = 0;
    virtual void ShowDrawTransition(float duration) = 0;
};

// The statistics counters of a game.
enum class StatsCounter : int32_t {
    COUNTER_GAME_STARTED = 0,
    COUNTER_GAME_FINISHED = 1,
    COUNTER_GAME_WIN = 2,
    COUNTER_GAME_DEFEAT = 3,
    COUNTER_GAME_DRAW = 4
};
const char* StatsCounterName(StatsCounter counter);

class StatsService {
  public:
    virtual ~StatsService() = default;
    virtual void AddStatsGame(StatsCounter type, int difficulty, GameSetup setup) = 0;
    // Minutes spent in matches (TRACKER_TIME_INGAME).
    virtual void AddStatsTime(int minutes) = 0;
};

// The rating of scored matches and the history of online matches.
class ScoreService {
  public:
    virtual ~ScoreService() = default;
    virtual void SetScoreWin() = 0;
    virtual void SetScoreDraw() = 0;
    virtual void SetScoreLose() = 0;
    // The scored match for the history; matchKey names its game record (see IsRecordKey).
    virtual void SubmitMatch(const PlayedMatch& match) = 0;
    // Makes an online bot's avatar and badge known under its id.
    virtual void DirectAvatarUpdate(const std::string& playFabId, const std::string& avatar) = 0;
    virtual void DirectBadgeUpdate(const std::string& playFabId, int badge) = 0;
};

enum class SessionSound : int32_t {
    Select,
    Move,
    Capture,
    Empty,
    GameStart,
    GameEndWin,
    GameEndLose,
    GameEndDraw
};

class SoundService {
  public:
    virtual ~SoundService() = default;
    virtual bool SoundEffectsOn() const = 0;
    virtual void SetSoundEffects(bool on) = 0;
    virtual void PlayButtonSound() = 0;
    virtual void Play(SessionSound /*sound*/) {}
};

class Localization {
  public:
    virtual ~Localization() = default;
    virtual std::string GetLocalizedValue(const std::string& key) const = 0;
};

// The network test of the start-up: one ping at a time, polled until done.
class NetworkProbe {
  public:
    virtual ~NetworkProbe() = default;
    virtual void StartPing() = 0;
    virtual bool PingDone() const = 0;
    // The round trip in milliseconds; -1 while running or without an answer.
    virtual int PingTime() const = 0;
    virtual bool Reachable() const = 0;
};

// The set the session runs with. Every member is filled: the defaults stand in for what is not
// plugged in.
struct SessionServices {
    std::unique_ptr<AccountService> account;
    std::unique_ptr<FriendService> friends;
    std::unique_ptr<SdkManager> sdk;
    std::unique_ptr<MatchService> match;
    std::unique_ptr<VersionHelper> version;
    std::unique_ptr<SessionPopups> popups;
    std::unique_ptr<StatsService> stats;
    std::unique_ptr<ScoreService> score;
    std::unique_ptr<MatchPopups> matchPopups;
    std::unique_ptr<BoardViewPort> board;
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<Localization> texts;
    std::unique_ptr<NetworkProbe> network;

    // Fills every empty member with its stand-in.
    void FillDefaults();
};

}  // namespace session
