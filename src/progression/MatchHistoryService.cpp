/*
 * Keeps the logged-in player's match list in step with the database, oldest first.
 * ReachesOwnHistory switches the state to the current account before a load or submit; loads and
 * stream updates rebuild the list through Replace, while SubmitMatch appends locally and writes in
 * the background. Replies that touch the list carry a weak reference to alive_ and the generation
 * they started in, so one arriving after destruction or an account change is dropped.
 */
#include "progression/MatchHistoryService.h"

#include <algorithm>
#include <map>

#include "engine/Log.h"
#include "progression/PlayerScore.h"
#include "progression/TimeHelper.h"
#include "session/MatchRecorder.h"

namespace progression {

MatchHistoryService::MatchHistoryService(FirebaseConnector& connector, PlayerAccount& account)
    : connector_(connector), account_(account) {
    login_ = account_.OnLogin().Subscribe([this](bool ok) { OnLogin(ok); });
    // A login that came before the database was ready loads once it is.
    init_ = connector_.OnInit.Subscribe([this] {
        if (account_.IsLoggedIn())
            OnLogin(true);
    });
}

void MatchHistoryService::OnLogin(bool ok) {
    if (!ok) {
        engine::Log::Info("No login - skip init loading of matches");
        return;
    }
    LoadMatches();
    // LoadMatches has to run first because it settles ownerId_, which StartStream checks. A stream
    // dropped by an account change is reopened here if followers remain.
    if (followers_ > 0 && !stream_)
        StartStream();
}

void MatchHistoryService::TakeAccount() {
    const std::string id = account_.PlayerId();
    if (id == ownerId_)
        return;
    // The previous account's list is not this one's.
    ownerId_ = id;
    loaded_ = false;
    // Replies still on their way for the previous account carry the old number and are ignored.
    ++generation_;
    lastMatches_.clear();
    unstored_.clear();
    stream_.reset();
    OnMatchReceived.Raise(true);
}

bool MatchHistoryService::ReachesOwnHistory(const char* withoutLogin) {
    if (!account_.IsLoggedIn()) {
        engine::Log::Error(withoutLogin);
        return false;
    }
    if (!connector_.IsInited()) {
        engine::Log::Warning("Not initialized");
        return false;
    }
    // Runs after the login and database checks, so a call that fails those leaves the state alone,
    // and before the id check, which looks at ownerId_.
    TakeAccount();
    if (!IsValidPlayerId(ownerId_)) {
        engine::Log::Error("Invalid PlayFabId, match history");
        return false;
    }
    return true;
}

void MatchHistoryService::LoadMatches() {
    if (loaded_ && account_.PlayerId() == ownerId_)
        return;
    if (!ReachesOwnHistory("Cant load matches without be login"))
        return;
    // Set before the reply arrives, so further calls for the same account do not send a second
    // read.
    loaded_ = true;
    DatabaseQuery byKey;
    byKey.OrderBy = "$key";
    connector_.Database().Read(
        OwnPath(), byKey,
        [weak = std::weak_ptr<int>(alive_), this, generation = generation_](DatabaseResult r) {
            if (weak.lock() && generation == generation_)
                LoadArrived(r);
        });
}

void MatchHistoryService::LoadArrived(const DatabaseResult& result) {
    if (!result.Ok) {
        engine::Log::Error(result.Error.empty() ? "Uncompleted task end, match loaded"
                                                : result.Error);
        OnMatchReceived.Raise(false);
        return;
    }
    Replace(result.Value);
    if (!result.Value.is_object() || result.Value.empty())
        engine::Log::Info("No Match History");
    else
        engine::Log::Info("Match History loaded: " + std::to_string(lastMatches_.size()));
    OnMatchReceived.Raise(true);
}

void MatchHistoryService::Replace(const nlohmann::json& records) {
    // The map sorts by time, so the front of the list is the oldest match, which Evict relies on,
    // and the back the newest, which SubmitMatch relies on.
    std::map<int64_t, Match> byTime;
    if (records.is_object())
        for (const auto& [key, record] : records.items())
            if (std::optional<Match> match = Match::GenerateMatch(key, record))
                byTime.emplace(match->Timestamp, std::move(*match));
    // A record on its way to the server is not in the stored copy yet.
    for (const Match& match : lastMatches_)
        if (unstored_.contains(match.Timestamp))
            byTime.emplace(match.Timestamp, match);
    // Emptied only now because the loop above still reads the old list. A timestamp found in both
    // copies keeps the stored one, since emplace does not overwrite.
    lastMatches_.clear();
    for (auto& [time, match] : byTime)
        lastMatches_.push_back(std::move(match));
}

void MatchHistoryService::SubmitMatch(Match match) {
    // A player who never chose a name is still an opponent: his id identifies him.
    if (match.Opponent.empty() && !IsValidPlayerId(match.OpponentId)) {
        engine::Log::Error("Cant send match history without an opponent name");
        return;
    }
    if (!ReachesOwnHistory("Cant send match history without playfab account"))
        return;
    LoadMatches();  // a new account's stored matches come first
    Evict();
    // Two matches ending in one second would share a key; the later one moves on a second.
    match.Timestamp = std::max(TimeHelper::GetTimestampSeconds(),
                               lastMatches_.empty() ? 0 : lastMatches_.back().Timestamp + 1);
    if (!IsValidPlayerId(match.OpponentId))
        match.OpponentId.clear();
    if (!session::IsRecordKey(match.MatchId))
        match.MatchId.clear();
    // The new timestamp is above the last one even if the clock runs back, so appending keeps the
    // order: last 1000 and clock 900 give 1001.
    lastMatches_.push_back(match);
    // Marked before the write starts, so a load or stream update arriving in between keeps the
    // match.
    unstored_.insert(match.Timestamp);
    engine::Log::Info("Added Match: " + match.Key() + ", " + match.Opponent + " -> " +
                      rules::GameEndName(match.Result));
    OnMatchAdded.Raise(match);
    Write(match);
}

void MatchHistoryService::Evict() {
    // Stops at MaxEntries - 2 or fewer, so the list holds at most MaxEntries - 1 after the
    // caller's push. With a limit of 10, a list of 9 drops to 8 and ends at 9 again.
    while (static_cast<int>(lastMatches_.size()) + 1 >= MaxEntries) {
        // A copy, since the match is still needed after pop_front.
        const Match oldest = lastMatches_.front();
        lastMatches_.pop_front();
        unstored_.erase(oldest.Timestamp);
        connector_.Database().Remove(OwnPath() + "/" + oldest.Key(), [](DatabaseResult) {});
        engine::Log::Info("Removed Match: " + oldest.Key());
        OnMatchRemoved.Raise(oldest);
    }
}

void MatchHistoryService::Write(const Match& match) {
    connector_.Database().Update(
        OwnPath() + "/" + match.Key(), match.ToJson(),
        [weak = std::weak_ptr<int>(alive_), this, generation = generation_,
         timestamp = match.Timestamp](DatabaseResult result) {
            if (!weak.lock() || generation != generation_)
                return;
            // A failed write leaves the mark in place, so the match survives later calls to
            // Replace.
            if (!result.Ok) {
                engine::Log::Error(result.Error.empty() ? "Uncompleted task end(score submit)"
                                                        : result.Error);
                OnMatchSubmitted.Raise(false);
                return;
            }
            unstored_.erase(timestamp);
            engine::Log::Info("Match submitted: " + std::to_string(timestamp));
            OnMatchSubmitted.Raise(true);
        });
}

engine::Subscription MatchHistoryService::Follow() {
    // The first follower opens the stream and the last one to leave closes it. The count rises
    // even when nothing can be opened yet, so that OnLogin sees a follower waiting.
    if (++followers_ == 1)
        StartStream();
    return engine::Subscription([weak = std::weak_ptr<int>(alive_), this] {
        if (weak.lock() && --followers_ == 0)
            stream_.reset();
    });
}

void MatchHistoryService::StartStream() {
    if (!connector_.IsInited() || !account_.IsLoggedIn() || !IsValidPlayerId(ownerId_))
        return;  // the next login starts it
    stream_ = connector_.Database().Listen(OwnPath(), [weak = std::weak_ptr<int>(alive_), this,
                                                       generation = generation_](DatabaseResult r) {
        if (!weak.lock() || generation != generation_)
            return;
        if (!r.Ok) {
            engine::Log::Warning("[MatchHistoryService] change stream ended: " + r.Error);
            return;
        }
        // Each stream result carries the whole node, so the list is rebuilt instead of patched.
        Replace(r.Value);
        OnMatchReceived.Raise(true);
    });
}

}  // namespace progression
