#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/AchievementStorageObject.h"
#include "engine/Event.h"
#include "progression/AchievementConditions.h"
#include "progression/AchievementDefinitions.h"
#include "progression/FirebaseConnector.h"
#include "progression/GameService.h"
#include "progression/PlayerAccount.h"

namespace session {
class Token;
}

namespace progression {

// The player's storage object at the backend. `load` answers none when it failed for good and
// an empty object when the player never stored one; `store` answers whether it was written.
struct AchievementStorage {
    using Loaded = std::function<void(std::optional<backend::AchievementStorageObject>)>;
    std::function<void(Loaded)> load;
    std::function<void(const backend::AchievementStorageObject&, std::function<void(bool)>)> store;
};

// What the conditions read from the running game.
struct AchievementFacts {
    std::function<MatchDifficulty()> difficulty;  // the stored difficulty preference
    std::function<bool()> playingBlack;
    std::function<bool()> soundOn;
    std::function<int()> sessionMinutes;  // minutes of app use in this session
    std::function<bool(const std::string& name)> unlocksBadge;
};

struct AchievementPorts {
    GameService& gameService;
    FirebaseConnector& connector;
    PlayerAccount& account;
    AchievementStorage storage;
    AchievementFacts facts;
    // Runs work after some seconds (the frame clock).
    std::function<void(double, std::function<void()>)> later;
    engine::Event<const std::string&>* nameChanged = nullptr;
};

// Watches the matches, counts progress per achievement, submits finished ones to the platform
// game service and keeps the progress in the storage object and the database. Progress waits
// for the login's load of the storage object, so nothing counted before it arrives is lost or
// overwritten; one store routine runs however often the player logs in.
class AchievementService {
  public:
    static constexpr double kStoreSeconds = 60.0;

    AchievementService(AchievementPorts ports, std::vector<AchievementDefinition> definitions);
    AchievementService(const AchievementService&) = delete;
    AchievementService& operator=(const AchievementService&) = delete;

    // One progress step of the named achievement.
    void Submit(const std::string& name);
    bool AchievementAchieved(const std::string& name) const;
    void LoadAchievements();
    // Both stores, when anything changed since the last one.
    void StoreAchievements();

    const std::vector<AchievementDefinition>& Definitions() const { return definitions_; }
    const backend::AchievementStorageObject& StorageObject() const { return storage_; }
    int Progress(const std::string& name) const;
    bool Loaded() const { return loaded_; }
    bool WereChanged() const { return changed_; }
    int AchievementBadgeCounter() const { return badgeCounter_; }
    GameService& Platform() { return ports_.gameService; }

    engine::Event<> OnAnyAchievementAchieved;
    engine::Event<const std::string&> OnSpecificAchievementAchieved;

  private:
    void Connect();
    void OnLogin(bool ok);
    void LoadArrived(std::optional<backend::AchievementStorageObject> stored);
    void Count(AchievementDefinition& definition);
    void StoreAtFirebase();
    void StoreAtBackend();
    void StartStoreRoutine();
    void StoreTick();
    // Runs now once the progress is loaded (or nothing can be counted anyway), else after the
    // load.
    void WhenLoaded(std::function<void()> work);
    void ComputerMatchEnded(ComputerMatchEnd match);
    void SubmitAll(const std::vector<std::string>& names);
    AchievementDefinition* Find(const std::string& name);
    bool UnlocksBadge(const std::string& name) const;
    void OnGameEnd(const session::GameEndResult& result, bool singlePlayer);
    void OnSelect(session::Token& token);
    void OnCapture(session::Token& token);

    AchievementPorts ports_;
    std::vector<AchievementDefinition> definitions_;
    backend::AchievementStorageObject storage_;
    bool loaded_ = false;
    bool changed_ = false;
    bool capturedWithKing_ = false;
    bool ownKingSelected_ = false;
    bool storeRunning_ = false;
    int badgeCounter_ = 0;
    int generation_ = 0;
    std::string ownId_;
    std::chrono::steady_clock::time_point gameStartTime_ = std::chrono::steady_clock::now();
    std::deque<std::function<void()>> pending_;
    std::vector<engine::Subscription> subscriptions_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace progression
