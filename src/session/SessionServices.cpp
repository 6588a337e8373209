#include "session/SessionServices.h"

#include "engine/Log.h"
#include "engine/net/Net.h"
#include "session/GameController.h"

namespace session {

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

GameSetup SdkManager::GetGameSetUp(bool isTimeoutBot, bool isQuickmatch, bool isFriendmatch) {
    if (isTimeoutBot)
        return GameSetup::TimeoutBot;
    if (isFriendmatch)
        return GameSetup::Friendmatch;
    if (isQuickmatch)
        return GameSetup::Quickmatch;
    return GameSetup::Singleplayer;
}

namespace {

void Asked(const std::string& what) {
    engine::Log::Info("[Session] " + what + " (not connected)");
}

// Without a backend nobody can log in: the login answers at once with a failure.
class OfflineAccount : public AccountService {
  public:
    bool IsLoggedIn() const override { return false; }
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

class OfflineFriends : public FriendService {
  public:
    void StartUpdate() override { Asked("FriendService::StartUpdate"); }
    void StopUpdate() override { Asked("FriendService::StopUpdate"); }
    void Invite(const std::string& playFabId) override {
        Asked("FriendService::Invite " + playFabId);
    }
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
        facebook_ = true;
        done(true);
    }
    void FacebookActivateApp() override { Asked("Facebook SDK app activation"); }
    void InitGameService() override { Asked("SDKManager::InitGameService"); }
    void InitAATKit() override {
        Asked("SDKManager::InitAATKit");
        if (GameController* controller = GameController::Instance())
            controller->LoadState(GameController::States::MainMenu);
    }
    bool ShowInterstitial() override { return false; }
    bool ResultInterstitialDone() const override { return true; }
    void ShowBanner() override {}
    void HideBanner() override {}
    void LogGameEvent(const std::string& sdkEvent, int difficulty, GameSetup setup) override {
        Asked("SDKManager::LogGameEvent " + sdkEvent + " " + std::to_string(difficulty) + " " +
              GameSetupName(setup));
    }
    void LogGenericEvent(const std::string& sdkEvent) override {
        Asked("SDKManager::LogGenericEvent " + sdkEvent);
    }

  private:
    bool facebook_ = false;
};

class OfflineMatch : public MatchService {
  public:
    bool HasActiveRequest() const override { return false; }
    void StartMatchmaking() override { Asked("PlayNetService::StartMatchmaking"); }
    bool IsMatchActive() const override { return false; }
    bool IsFriendGame() const override { return false; }
    std::string EnemyPlayFabId() const override { return {}; }
    engine::Event<MatchmakingStates>& OnMatchmakingStateChanged() override { return changed_; }

  private:
    engine::Event<MatchmakingStates> changed_;
};

class NoVersionText : public VersionHelper {
  public:
    void UpdateVersion(int) override {}
};

class NoPopups : public SessionPopups {
  public:
    void ShowNewPlayerBoarding(GameMode&) override { Asked("Popup NewPlayerBoarding"); }
};

class NoStats : public StatsService {
  public:
    void CountGameStarted(int, GameSetup) override {}
};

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

class EngineNetwork : public NetworkProbe {
  public:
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
    Fill<SoundService, SilentSound>(sound);
    Fill<Localization, KeyTexts>(texts);
    Fill<NetworkProbe, EngineNetwork>(network);
}

}  // namespace session
