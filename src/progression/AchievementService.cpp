/*
 * Counts achievement progress from game events and passes finished achievements to the platform's
 * game service. Events lead through Submit to Count, which raises the stored count and marks the
 * definition complete at its amount. A login loads the stored progress and starts a timer loop
 * that writes changes to the database and the backend. Progress made before the load arrives waits
 * in a queue that is run afterwards. The shared state has no locks, so events and answers must
 * arrive on one thread.
 */
#include "progression/AchievementService.h"

#include <algorithm>

#include "engine/Log.h"
#include "rules/Checkers.h"
#include "session/GameMode.h"
#include "session/ScreenViews.h"
#include "session/Token.h"

namespace progression {
namespace {

constexpr const char* kTag = "[Achievement Service] ";

}  // namespace

AchievementService::AchievementService(AchievementPorts ports,
                                       std::vector<AchievementDefinition> definitions)
    : ports_(std::move(ports)), definitions_(std::move(definitions)) {
    Connect();
}

void AchievementService::Connect() {
    using session::GameMode;
    auto& subs = subscriptions_;
    subs.push_back(ports_.account.OnLogin().Subscribe([this](bool ok) { OnLogin(ok); }));
    if (ports_.nameChanged)
        subs.push_back(
            ports_.nameChanged->Subscribe([this](const std::string&) { Submit("A51"); }));
    subs.push_back(session::GameScreenActions::actionRestart.Subscribe([this] { Submit("A52"); }));
    subs.push_back(GameMode::GameStart.Subscribe(
        [this] { gameStartTime_ = std::chrono::steady_clock::now(); }));
    subs.push_back(GameMode::selectToken.Subscribe([this](session::Token& t) { OnSelect(t); }));
    subs.push_back(
        GameMode::deSelectToken.Subscribe([this](session::Token&) { ownKingSelected_ = false; }));
    subs.push_back(GameMode::captureToken.Subscribe([this](session::Token& t) { OnCapture(t); }));
    // The turn goes through WhenLoaded because the first load replaces storage_ as a whole, which
    // would wipe out a turn counted before it.
    subs.push_back(rules::Checkers::TurnEnd.Subscribe(
        [this] { WhenLoaded([this] { ++storage_.CurrentGameTurns; }); }));
    subs.push_back(GameMode::GameEnd.Subscribe(
        [this](const session::GameEndResult& result, bool singlePlayer) {
            OnGameEnd(result, singlePlayer);
        }));
    subs.push_back(GameMode::GameScore.Subscribe(
        [this](const session::GameEndScore& score) { SubmitAll(OnlineScoreAchievements(score)); }));
}

void AchievementService::OnGameEnd(const session::GameEndResult& result, bool singlePlayer) {
    if (singlePlayer) {
        ComputerMatchEnd match;
        match.winner = result.Winner;
        match.difficulty = ports_.facts.difficulty();
        match.playingBlack = ports_.facts.playingBlack();
        match.soundOn = ports_.facts.soundOn();
        match.capturedWithKing = capturedWithKing_;
        match.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - gameStartTime_)
                .count();
        CountPieces(result, match);
        capturedWithKing_ = false;
        // The match is captured by value. If the work has to wait for the load, it still judges
        // the facts of this match, although the capture flag is already cleared.
        WhenLoaded([this, match] { ComputerMatchEnded(match); });
    }
    SubmitAll(TimeAchievements(ports_.facts.sessionMinutes()));
}

void AchievementService::OnSelect(session::Token& token) {
    // The capture event names only the piece taken, so the selection is remembered here to tell
    // OnCapture what kind of piece made the capture.
    ownKingSelected_ = token.Owner == rules::Players::Player2 && token.IsKing();
}

void AchievementService::OnCapture(session::Token& captured) {
    if (!ownKingSelected_ || captured.Owner == rules::Players::Player2)
        return;
    capturedWithKing_ = true;
    // Taking a king with a king counts for both names, A26 here and A27 below.
    if (captured.IsKing())
        Submit("A26");
    Submit("A27");
}

void AchievementService::ComputerMatchEnded(ComputerMatchEnd match) {
    SubmitAll(ComputerMatchAchievements(match, storage_));
    // Set even if Submit turned every name away, because the streak, the flags and the turn count
    // were changed directly in storage_.
    changed_ = true;
}

void AchievementService::SubmitAll(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        Submit(name);
}

void AchievementService::WhenLoaded(std::function<void()> work) {
    // Without a game service login the work runs at once, as Submit would drop its names in any
    // case. Otherwise pending_ keeps the work in the order it came.
    if (loaded_ || !ports_.gameService.IsLoggedIn())
        work();
    else
        pending_.push_back(std::move(work));
}

AchievementDefinition* AchievementService::Find(const std::string& name) {
    auto found = std::find_if(definitions_.begin(), definitions_.end(),
                              [&name](const AchievementDefinition& d) { return d.name == name; });
    return found == definitions_.end() ? nullptr : &*found;
}

void AchievementService::Submit(const std::string& name) {
    engine::Log::Info(kTag + std::string("Trying to submit: ") + name);
    if (!ports_.gameService.IsLoggedIn()) {
        engine::Log::Info(kTag + std::string("Game service not logged in"));
        return;
    }
    if (definitions_.empty()) {
        engine::Log::Warning("Empty achievement static");
        return;
    }
    AchievementDefinition* definition = Find(name);
    if (!definition) {
        engine::Log::Warning("Failed to find achivement");
        return;
    }
    // A queued name passes through Submit a second time after the load, so one that the load has
    // marked complete stops here and is not counted again.
    if (definition->achivementComplete) {
        engine::Log::Info(kTag + std::string("achievement already completed: ") + name);
        return;
    }
    if (!loaded_) {
        // The stored progress has not arrived: counting now would be overwritten by it.
        pending_.push_back([this, name] { Submit(name); });
        return;
    }
    Count(*definition);
}

void AchievementService::Count(AchievementDefinition& definition) {
    // A name without an entry starts at 0. With an amount of 3 and a stored count of 1, the next
    // step gives 2 and returns, and the one after gives 3 and completes the achievement.
    const int count = ++storage_.Achievements[definition.name];
    changed_ = true;
    if (count < definition.amount)
        return;
    // Marked before the events are raised, so a handler that submits the same name again is turned
    // away by Submit.
    definition.achivementComplete = true;
    // Counted as at the load: only what unlocks a badge, which the badge notice is about.
    if (UnlocksBadge(definition.name))
        ++badgeCounter_;
    OnAnyAchievementAchieved.Raise();
    OnSpecificAchievementAchieved.Raise(definition.name);
    const std::string name = definition.name;
    // The answer may come after this object is gone, so the callback carries its own copy of the
    // name and touches no member.
    ports_.gameService.SubmitAchievement(name, [name](bool ok, const std::string& error) {
        if (ok)
            engine::Log::Info("Achievement " + name + " submitted");
        else
            engine::Log::Warning("Error submitting achievement " + name + ": " + error);
    });
    engine::Log::Info(kTag + std::string("Submitted: ") + name);
}

bool AchievementService::UnlocksBadge(const std::string& name) const {
    // When no such function was supplied, no achievement counts towards the badge notice.
    return ports_.facts.unlocksBadge && ports_.facts.unlocksBadge(name);
}

bool AchievementService::AchievementAchieved(const std::string& name) const {
    return std::any_of(
        definitions_.begin(), definitions_.end(),
        [&name](const AchievementDefinition& d) { return d.name == name && d.achivementComplete; });
}

int AchievementService::Progress(const std::string& name) const {
    // A name without an entry reads as 0, and asking for it adds none.
    auto found = storage_.Achievements.find(name);
    return found == storage_.Achievements.end() ? 0 : found->second;
}

void AchievementService::OnLogin(bool ok) {
    if (!ok)
        return;
    const std::string id = ports_.account.PlayerId();
    // A repeated login of the same account skips the reset, so its counts and its queued work
    // survive.
    if (id != ownId_) {
        // Another account: what was counted belongs to the previous one.
        const bool first = ownId_.empty();
        ownId_ = id;
        // Before the first login there is no previous account, so work queued until then stays and
        // is counted for this one.
        if (!first) {
            pending_.clear();
            storage_ = {};
            loaded_ = changed_ = false;
            // Completion is also held in the definitions. Left set, it would make Submit refuse
            // these achievements for the new account.
            for (AchievementDefinition& definition : definitions_)
                definition.achivementComplete = false;
        }
    }
    LoadAchievements();
    StartStoreRoutine();
}

void AchievementService::LoadAchievements() {
    if (!ports_.storage.load)
        return;
    // LoadArrived counts the badges afresh from the stored progress, so without this reset a
    // second login would count them twice.
    badgeCounter_ = 0;
    // Each load takes a new number and only the latest may answer. With loads 4 and 5 under way,
    // the answer to 4 is dropped, which keeps one account's late answer out of another's progress.
    const int generation = ++generation_;
    ports_.storage.load([weak = std::weak_ptr<int>(alive_), this,
                         generation](std::optional<backend::AchievementStorageObject> stored) {
        // The lock is tested first: alive_ goes away with this object, so generation_ may be read
        // only after the lock succeeds.
        if (weak.lock() && generation == generation_)
            LoadArrived(std::move(stored));
    });
}

void AchievementService::LoadArrived(std::optional<backend::AchievementStorageObject> stored) {
    if (!stored) {
        // Still unknown: the progress waits and the store routine asks again.
        engine::Log::Error(kTag + std::string("achievements could not be loaded"));
        return;
    }
    // A count of 4 here against 2 in the stored object stays 4. The streak, flags and turn count
    // also keep their present values, as only the achievement counts are merged.
    if (loaded_) {
        // A later login's load: the counts made since then stay, what is missing is added.
        for (auto& [name, count] : stored->Achievements)
            storage_.Achievements.try_emplace(name, count);
    } else {
        storage_ = std::move(*stored);
    }
    for (AchievementDefinition& definition : definitions_) {
        auto [entry, added] = storage_.Achievements.try_emplace(definition.name, 0);
        // Every definition gets an entry. One that was missing sets the flag, so the next round
        // stores the completed list.
        changed_ = changed_ || added;
        // A stored count that already reaches the amount marks the achievement complete without
        // submitting it to the platform again.
        if (entry->second >= definition.amount) {
            definition.achivementComplete = true;
            if (UnlocksBadge(definition.name))
                ++badgeCounter_;
        }
    }
    loaded_ = true;
    if (badgeCounter_ > 0)
        OnAnyAchievementAchieved.Raise();
    std::deque<std::function<void()>> pending;
    // The queue is swapped out before it runs, so work that queues more cannot disturb the loop.
    // By now loaded_ is true, otherwise Submit would put each name straight back.
    pending.swap(pending_);
    for (auto& work : pending)
        work();
}

void AchievementService::StartStoreRoutine() {
    // The flag is never cleared, so later logins add no second timer. StoreTick can call later
    // without a test because it is reached only through this one.
    if (storeRunning_ || !ports_.later)
        return;
    storeRunning_ = true;
    ports_.later(kStoreSeconds, [weak = std::weak_ptr<int>(alive_), this] {
        if (weak.lock())
            StoreTick();
    });
}

void AchievementService::StoreTick() {
    if (ports_.account.IsLoggedIn()) {
        // This retries a failed load. It also replaces one still unanswered after a full interval,
        // whose late answer is then dropped by its number.
        if (!loaded_)
            LoadAchievements();
        else if (changed_)
            StoreAchievements();
    }
    // Scheduled again whatever happened above, so being logged out skips a round but does not end
    // the routine.
    ports_.later(kStoreSeconds, [weak = std::weak_ptr<int>(alive_), this] {
        if (weak.lock())
            StoreTick();
    });
}

void AchievementService::StoreAchievements() {
    // Before the load storage_ lacks the player's earlier progress, and writing it would replace
    // what is stored.
    if (!loaded_)
        return;
    // Each store that fails sets the flag again.
    changed_ = false;
    // Both stores share one flag: if either fails, the next round writes to both again.
    StoreAtFirebase();
    StoreAtBackend();
}

void AchievementService::StoreAtFirebase() {
    if (!ReadyToWrite(ports_.connector, ports_.account)) {
        changed_ = true;
        return;
    }
    const std::string id = ports_.account.PlayerId();
    // Both calls below use this callback, so it can run twice. Success leaves the flag alone,
    // because the other call or a newer count may have set it.
    auto done = [weak = std::weak_ptr<int>(alive_), this](FunctionResult result) {
        if (!weak.lock())
            return;
        if (result.Ok) {
            engine::Log::Info(
                "[FirebasePlayerAchievements]  Achievements were updated on firebase.");
            return;
        }
        engine::Log::Warning("[FirebasePlayerAchievements] upload failed: " + result.ErrorStatus +
                             " " + result.ErrorMessage);
        changed_ = true;
    };
    FirebaseDatabase& database = ports_.connector.Database();
    database.Call("UpdatePlayerStatistics",
                  {{"ID", id},
                   {"currentGameTurns", storage_.CurrentGameTurns},
                   {"winStreak", storage_.WinStreak},
                   {"winAllDifficulties", storage_.WinAllDifficultiesFlag}},
                  done);
    database.Call("UpdateAchievements", {{"ID", id}, {"achievementData", storage_.Achievements}},
                  done);
}

void AchievementService::StoreAtBackend() {
    if (!ports_.storage.store)
        return;
    ports_.storage.store(storage_, [weak = std::weak_ptr<int>(alive_), this](bool ok) {
        if (!weak.lock())
            return;
        if (ok) {
            engine::Log::Info("AchievementService: achievements were stored.");
            return;
        }
        // Stored again on the next round: no change is lost.
        changed_ = true;
    });
}

}  // namespace progression
