#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Event.h"
#include "session/SessionTypes.h"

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
    virtual engine::Event<bool>& OnLogin() = 0;
};

class FriendService {
  public:
    virtual ~FriendService() = default;
    // The periodic friend list refresh while the menus are shown.
    virtual void StartUpdate() = 0;
    virtual void StopUpdate() = 0;
    virtual void Invite(const std::string& playFabId) = 0;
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
    static GameSetup GetGameSetUp(bool isTimeoutBot, bool isQuickmatch, bool isFriendmatch);
};

// Online matchmaking and the running online match.
class MatchService {
  public:
    virtual ~MatchService() = default;
    virtual bool HasActiveRequest() const = 0;
    virtual void StartMatchmaking() = 0;
    virtual bool IsMatchActive() const = 0;
    virtual bool IsFriendGame() const = 0;
    virtual std::string EnemyPlayFabId() const = 0;
    virtual engine::Event<MatchmakingStates>& OnMatchmakingStateChanged() = 0;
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

class StatsService {
  public:
    virtual ~StatsService() = default;
    virtual void CountGameStarted(int difficulty, GameSetup setup) = 0;
};

class SoundService {
  public:
    virtual ~SoundService() = default;
    virtual bool SoundEffectsOn() const = 0;
    virtual void SetSoundEffects(bool on) = 0;
    virtual void PlayButtonSound() = 0;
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
    std::unique_ptr<SoundService> sound;
    std::unique_ptr<Localization> texts;
    std::unique_ptr<NetworkProbe> network;

    // Fills every empty member with its stand-in.
    void FillDefaults();
};

}  // namespace session
