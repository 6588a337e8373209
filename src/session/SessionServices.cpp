#include "session/SessionServices.h"

#include "engine/Log.h"
#include "engine/net/Net.h"
#include "session/GameController.h"

namespace session {

// The switch has no default label, so a compiler with switch warnings on can point out a new
// enumerator without a name. The return after it serves only numbers outside the enum.
const char* GameSetupName(GameSetup setup) {
    switch (setup) {
        case GameSetup::Singleplayer:
            return "Singleplayer";
        case GameSetup::TimeoutBot:
            return "TimeoutBot";
        case GameSetup::Quickmatch:
            return "Quickmatch";
        case GameSetup::Friendmatch:
            return "Friendmatch";
    }
    return "Singleplayer";
}

// The order of the tests decides when several flags are set. A timeout bot comes first: with
// isTimeoutBot and isQuickmatch both true the result is TimeoutBot.
GameSetup SdkManager::GetGameSetUp(bool isTimeoutBot, bool isQuickmatch, bool isFriendmatch) {
    if (isTimeoutBot)
        return GameSetup::TimeoutBot;
    // Tested before the quick match, against the parameter order, so a match flagged as both
    // counts as Friendmatch.
    if (isFriendmatch)
        return GameSetup::Friendmatch;
    if (isQuickmatch)
        return GameSetup::Quickmatch;
    return GameSetup::Singleplayer;
}

// Built like GameSetupName: a number outside the enum falls through to the first counter's name
// instead of a null pointer.
const char* StatsCounterName(StatsCounter counter) {
    switch (counter) {
        case StatsCounter::COUNTER_GAME_STARTED:
            return "COUNTER_GAME_STARTED";
        case StatsCounter::COUNTER_GAME_FINISHED:
            return "COUNTER_GAME_FINISHED";
        case StatsCounter::COUNTER_GAME_WIN:
            return "COUNTER_GAME_WIN";
        case StatsCounter::COUNTER_GAME_DEFEAT:
            return "COUNTER_GAME_DEFEAT";
        case StatsCounter::COUNTER_GAME_DRAW:
            return "COUNTER_GAME_DRAW";
    }
    return "COUNTER_GAME_STARTED";
}

namespace {

void Asked(const std::string& what) {
    engine::Log::Info("[Session] " + what + " (not connected)");
}

// Without a backend nobody can log in: the login answers at once with a failure.
class OfflineAccount : public AccountService {
  public:
    bool IsLoggedIn() const override { return false; }
    // The event is raised inside the call, so a caller should subscribe through OnLogin first and
    // expect its handler to run before Login returns.
    void Login() override {
        Asked("AccountService::Login");
        onLogin_.Raise(false);
    }
    bool AnyLinked() const override { return false; }
    std::string DisplayName() const override { return {}; }
    engine::Event<bool>& OnLogin() override { return onLogin_; }

  private:
    engine::Event<bool> onLogin_;
};

// InviteAliveTime is not overridden, so the interface's 180 seconds apply here too.
class OfflineFriends : public FriendService {
  public:
    void StartUpdate() override { Asked("FriendService::StartUpdate"); }
    void StopUpdate() override { Asked("FriendService::StopUpdate"); }
    void Invite(const std::string& playFabId) override {
        Asked("FriendService::Invite " + playFabId);
    }
    // Nothing was sent, so nothing is left to withdraw.
    void CancelAction(const std::string& playFabId) override {
        Asked("FriendService::CancelAction " + playFabId);
        // Reports success so that whoever waits for the outcome of the withdrawal gets one.
        onInviteCanceled_.Raise(true);
    }
    engine::Event<bool>& OnInviteCanceled() override { return onInviteCanceled_; }

  private:
    engine::Event<bool> onInviteCanceled_;
};

// The SDK start-up without SDKs. The advert step goes on as with no advert to show: it
// requests the main menu.
class OfflineSdk : public SdkManager {
  public:
    void InitMobileUtilities() override { Asked("SDKManager::InitMobileUtilities"); }
    void InitFirebase() override { Asked("SDKManager::InitFirebase"); }
    void InitAppsflyer() override { Asked("SDKManager::InitAppsflyer"); }
    bool FacebookInitialized() const override { return facebook_; }
    void InitFacebook(std::function<void(bool)> done) override {
        Asked("Facebook SDK init");
        // Set before the callback runs, so that a callback asking FacebookInitialized already gets
        // true. `done` must hold a function, since calling an empty one throws.
        facebook_ = true;
        done(true);
    }
    void FacebookActivateApp() override { Asked("Facebook SDK app activation"); }
    void InitGameService() override { Asked("SDKManager::InitGameService"); }
    void InitAATKit() override {
        Asked("SDKManager::InitAATKit");
        // The start-up depends on this step to reach the menu. When no controller exists, the log
        // line is all that happens.
        if (GameController* controller = GameController::Instance())
            controller->LoadState(GameController::States::MainMenu);
    }
    bool ShowInterstitial() override { return false; }
    // Fits ShowInterstitial, which shows nothing: a caller that waits for the advert to be over is
    // not held up.
    bool ResultInterstitialDone() const override { return true; }
    void ShowBanner() override {}
    void HideBanner() override {}
    // An event "X" at difficulty 3 in a quick match is logged as "SDKManager::LogGameEvent X 3
    // Quickmatch".
    void LogGameEvent(const std::string& sdkEvent, int difficulty, GameSetup setup) override {
        Asked("SDKManager::LogGameEvent " + sdkEvent + " " + std::to_string(difficulty) + " " +
              GameSetupName(setup));
    }
    void LogGenericEvent(const std::string& sdkEvent) override {
        Asked("SDKManager::LogGenericEvent " + sdkEvent);
    }
    // The log keeps event and suffix apart with a space; the joined name described at the
    // interface is not built here.
    void LogProfileEvent(const std::string& sdkEvent, const std::string& suffix) override {
        Asked("SDKManager::LogProfileEvent " + sdkEvent + " " + suffix);
    }
    void LogTimeTracking(const std::string& sdkEvent) override {
        Asked("SDKManager::LogTimeTracking " + sdkEvent);
    }

  private:
    bool facebook_ = false;
};

// Reports no match and no opponent. MatchId and FetchRecord keep the interface's defaults, so the
// id is empty and a request for the record is answered with none during the call itself.
class OfflineMatch : public MatchService {
  public:
    bool HasActiveRequest() const override { return false; }
    void StartMatchmaking() override { Asked("PlayNetService::StartMatchmaking"); }
    void StopMatchmaking() override { Asked("PlayNetService::StopMatchmaking"); }
    void StartFriendMatch(const std::string& id) override {
        Asked("PlayNetService::StartFriendMatch " + id);
    }
    bool IsMatchActive() const override { return false; }
    bool IsFriendGame() const override { return false; }
    std::string EnemyPlayFabId() const override { return {}; }
    engine::Event<MatchmakingStates>& OnMatchmakingStateChanged() override { return changed_; }
    std::string EnemyName() const override { return {}; }
    bool LocalPlayerStarted() const override { return false; }
    // The target is the first parameter, but the log shows the direction of the move: target "4/4"
    // and start "3/3" give "3/3 -> 4/4". Returning false tells the caller that no
    // OnActionSubmitted answer will follow.
    bool SendAction(const std::string& target, const std::string& start, bool turnEnd) override {
        Asked("PlayNetService::SendAction " + start + " -> " + target +
              (turnEnd ? " (turn end)" : ""));
        return false;
    }
    void SendLeave(bool) override { Asked("PlayNetService::SendLeave"); }
    // Refused like SendAction, so the caller must not wait for OnTimeoutSubmitted.
    bool SendTimeout() override {
        Asked("PlayNetService::SendTimeout");
        return false;
    }
    engine::Event<bool>& OnActionSubmitted() override { return actionSubmitted_; }
    engine::Event<bool>& OnTimeoutSubmitted() override { return timeoutSubmitted_; }
    engine::Event<rules::Players>& OnPlayerLeft() override { return playerLeft_; }

  private:
    // The accessors hand out references to these events, so they have to live as long as the
    // service. Listeners can subscribe as they would with a connected service, but this class
    // raises none of them.
    engine::Event<MatchmakingStates> changed_;
    engine::Event<bool> actionSubmitted_;
    engine::Event<bool> timeoutSubmitted_;
    engine::Event<rules::Players> playerLeft_;
};

// Without the popup toolkit nothing can be asked: the draw offer and the named popups are
// reported as not shown, so the match goes on without them.
class NoMatchPopups : public MatchPopups {
  public:
    // The accept function is neither kept nor called, so a draw cannot come about through this
    // popup.
    bool ShowDrawPopup(int emptyMoves, std::function<void()>) override {
        Asked("Popup draw offer " + std::to_string(emptyMoves));
        return false;
    }
    // Null is the interface's sign for a warning that could not be created; callers must test it
    // before looking for the confirm button.
    engine::SceneObject* ShowLeaveWarning() override {
        Asked("Popup LeaveWarning");
        return nullptr;
    }
    bool ShowPopup(const std::string& name) override {
        Asked("Popup " + name);
        return false;
    }
    void SetMatchmakingEvent(const std::string& event) override {
        Asked("Matchmaking popup " + event);
    }
    void HideMatchmaking() override {}
    void InitEnemy(const std::string& id, const std::string& name) override {
        Asked("Matchmaking popup opponent " + id + " " + name);
    }
};

// Overlays are looks only; without a board view the match plays on unchanged.
class NoBoardView : public BoardViewPort {
  public:
    // None of these methods reads its arguments, so null objects do no harm here, and none writes
    // to the log. An overlay added to BoardViewPort as pure virtual needs an empty body here too,
    // or FillDefaults no longer compiles.
    void HighlightTokensValidForSelection(const std::vector<engine::SceneObject*>&, bool) override {
    }
    void UnHighlightTokensValidForSelection() override {}
    void HighlightSelectedToken(engine::SceneObject*) override {}
    void UnHighlightSelectedTokens(engine::SceneObject*) override {}
    void HighlightNextPossibleMovesTarget(engine::SceneObject*, bool) override {}
    void HighlightNextPossibleMovesTargetLast(engine::SceneObject*, bool) override {}
    void HighlightNextPossibleMovesTargetCapture(engine::SceneObject*, bool) override {}
    void UnHighlightNextPossibleMovesTargets() override {}
    void ShowEmptySelection(engine::SceneObject*) override {}
    void ShowTokenCracking(engine::SceneObject*) override {}
    void ShowTokenDestruction(engine::SceneObject*) override {}
    void ShowMultiRewardFromTopLeft(engine::SceneObject*) override {}
    void ShowMultiRewardFromTopRight(engine::SceneObject*) override {}
    void ShowMultiRewardFromBottomLeft(engine::SceneObject*) override {}
    void ShowMultiRewardFromBottomRight(engine::SceneObject*) override {}
    void HighlightTokenAsKing(engine::SceneObject*, rules::Players,
                              settings::ColorSelectionTypes) override {}
    void UpdateTokenCounter(rules::Players, int, settings::ColorSelectionTypes) override {}
    void UpdateInfoBubbles(bool, rules::Players, int) override {}
    void ShowWinningTransition(float) override {}
    void ShowDefeatTransition(float) override {}
    void ShowDrawTransition(float) override {}
};

// Results are logged but not kept, so nothing can be read back later. Of a submitted match only
// the opponent's id reaches the log.
class NoScore : public ScoreService {
  public:
    void SetScoreWin() override { Asked("ScoreService::SetScoreWin"); }
    void SetScoreDraw() override { Asked("ScoreService::SetScoreDraw"); }
    void SetScoreLose() override { Asked("ScoreService::SetScoreLose"); }
    void SubmitMatch(const PlayedMatch& match) override {
        Asked("MatchHistoryService::SubmitMatch " + match.opponentId);
    }
    void DirectAvatarUpdate(const std::string&, const std::string&) override {}
    void DirectBadgeUpdate(const std::string&, int) override {}
};

class NoVersionText : public VersionHelper {
  public:
    void UpdateVersion(int) override {}
};

class NoPopups : public SessionPopups {
  public:
    void ShowNewPlayerBoarding(GameMode&) override { Asked("Popup NewPlayerBoarding"); }
};

// Drops the counts without a log line.
class NoStats : public StatsService {
  public:
    void AddStatsGame(StatsCounter, int, GameSetup) override {}
    void AddStatsTime(int) override {}
};

// Plays nothing but remembers the switch, so a toggle in the menus reads back as it was set. Play
// keeps the interface's empty body. The setting lives in this object alone and starts as on.
class SilentSound : public SoundService {
  public:
    bool SoundEffectsOn() const override { return on_; }
    void SetSoundEffects(bool on) override { on_ = on; }
    void PlayButtonSound() override {}

  private:
    bool on_ = true;
};

// Until the texts of the game are loaded the keys stand for themselves.
class KeyTexts : public Localization {
  public:
    std::string GetLocalizedValue(const std::string& key) const override { return key; }
};

// Holds at most one ping. Before the first StartPing there is none, so PingDone is false and
// PingTime is -1, the same answers a caller would read as a ping still running.
class EngineNetwork : public NetworkProbe {
  public:
    // Replaces the ping held so far; from here on PingDone and PingTime speak of the new one.
    void StartPing() override { ping_ = engine::Net::Get().StartPing(); }
    bool PingDone() const override { return ping_ && ping_->IsDone(); }
    int PingTime() const override { return ping_ ? ping_->Time() : -1; }
    bool Reachable() const override { return engine::Net::Get().Reachable(); }

  private:
    std::shared_ptr<const engine::Ping> ping_;
};

template <typename T, typename Default>
void Fill(std::unique_ptr<T>& member) {
    if (!member)
        member = std::make_unique<Default>();
}

}  // namespace

void SessionServices::FillDefaults() {
    Fill<AccountService, OfflineAccount>(account);
    Fill<FriendService, OfflineFriends>(friends);
    Fill<SdkManager, OfflineSdk>(sdk);
    Fill<MatchService, OfflineMatch>(match);
    Fill<VersionHelper, NoVersionText>(version);
    Fill<SessionPopups, NoPopups>(popups);
    Fill<StatsService, NoStats>(stats);
    Fill<ScoreService, NoScore>(score);
    Fill<MatchPopups, NoMatchPopups>(matchPopups);
    Fill<BoardViewPort, NoBoardView>(board);
    Fill<SoundService, SilentSound>(sound);
    Fill<Localization, KeyTexts>(texts);
    Fill<NetworkProbe, EngineNetwork>(network);
}

}  // namespace session
