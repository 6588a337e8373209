/*
 * Turns match results and minutes of use into counters of a player's record and into one-off
 * milestone reports. A change of the own record is a small function given to ChangeOwn, which
 * applies it to the cached record and uploads the touched fields, or queues it until that record
 * has been read. The answer to the read applies the queue to the stored values before anything is
 * uploaded. Records of other players are only read into the same cache. Database callbacks do
 * nothing once alive_ is gone.
 */
#include "progression/StatsService.h"

#include <algorithm>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "settings/Storage.h"

namespace progression {
namespace {

using session::GameSetup;
using session::StatsCounter;

constexpr const char* kStatistics = "player_statistics/";
constexpr const char* kTimeTrackingInGame = "time_tracking_ingame";

// The milestones in the order they are checked: a name, the counter it looks at and how many of
// those this session needs.
struct Milestone {
    const char* name;
    StatsCounter counter;
    int needed;
};
constexpr Milestone kMilestones[] = {
    {"game_finished_first", StatsCounter::COUNTER_GAME_FINISHED, 1},
    {"game_start_second", StatsCounter::COUNTER_GAME_STARTED, 2},
    {"game_finished_second", StatsCounter::COUNTER_GAME_FINISHED, 2},
    {"game_win_first", StatsCounter::COUNTER_GAME_WIN, 1},
    {"game_win_third", StatsCounter::COUNTER_GAME_WIN, 3},
};

std::optional<ResultKind> KindOf(StatsCounter type) {
    switch (type) {
        case StatsCounter::COUNTER_GAME_WIN:
            return ResultKind::Wins;
        case StatsCounter::COUNTER_GAME_DRAW:
            return ResultKind::Draws;
        case StatsCounter::COUNTER_GAME_DEFEAT:
            return ResultKind::Defeats;
        default:
            return std::nullopt;
    }
}

}  // namespace

StatsService::StatsService(FirebaseConnector& connector, PlayerAccount& account,
                           StatsAnalytics analytics)
    : connector_(connector), account_(account), analytics_(std::move(analytics)) {
    // A milestone counts as fired once its key exists, whatever its value.
    const engine::PreferenceStore& prefs = engine::PreferenceStore::Get();
    // The list of games starts empty in each run, so without the stored keys game_finished_first
    // would be reported again after a restart.
    for (const Milestone& milestone : kMilestones)
        if (prefs.HasKey(milestone.name))
            fired_.insert(milestone.name);
    login_ = account_.OnLogin().Subscribe([this](bool ok) { OnLogin(ok); });
}

void StatsService::AddStatsGame(StatsCounter type, int difficulty, GameSetup setup) {
    // The entry goes in before the check, which counts the list: the second COUNTER_GAME_STARTED
    // gives a count of 2 and fires game_start_second in this very call.
    sessionGames_.push_back(type);
    CheckMilestones(difficulty, setup);
    // Both a kind and a column are needed. A single player win at a difficulty that matches none
    // of the three settings still counts toward game_win_first, but not in the record.
    if (std::optional<ResultKind> kind = KindOf(type))
        if (std::optional<StatsColumn> column = ColumnFor(difficulty, setup))
            Increment(*kind, *column);
    engine::Log::Info(std::string("[StatsService] Adding stat: ") +
                      session::StatsCounterName(type) +
                      " for difficulty: " + std::to_string(difficulty));
}

std::optional<StatsColumn> StatsService::ColumnFor(int difficulty, GameSetup setup) const {
    if (setup != GameSetup::Singleplayer)
        return StatsColumn::Multiplayer;
    const settings::Storage& storage = settings::Storage::Instance();
    if (difficulty == storage.DifficultyEasy())
        return StatsColumn::Easy;
    if (difficulty == storage.DifficultyNormal())
        return StatsColumn::Medium;
    if (difficulty == storage.DifficultyHard())
        return StatsColumn::Hard;
    return std::nullopt;
}

void StatsService::CheckMilestones(int difficulty, GameSetup setup) {
    for (const Milestone& milestone : kMilestones) {
        if (fired_.contains(milestone.name))
            continue;
        const auto count =
            std::count(sessionGames_.begin(), sessionGames_.end(), milestone.counter);
        if (count < milestone.needed)
            continue;
        if (analytics_.Game)
            analytics_.Game(milestone.name, difficulty, setup);
        Fire(milestone.name);
    }
}

void StatsService::Fire(const std::string& name) {
    // insert reports true just for a new name, so the key is written once; the 0 carries no
    // meaning, since the constructor asks only whether the key exists.
    if (fired_.insert(name).second)
        engine::PreferenceStore::Get().SetInt(name, 0);
}

void StatsService::AddStatsTime(int minutes) {
    // This total is separate from the record, whose minutes come from AddTrackedMinute. The report
    // depends on the total: a first call with 0 sends nothing, a following one with 5 does.
    inGameMinutes_ += static_cast<float>(minutes);
    if (inGameMinutes_ <= 0)
        return;
    if (analytics_.TimeTracking)
        analytics_.TimeTracking(kTimeTrackingInGame);
    Fire(kTimeTrackingInGame);
}

void StatsService::Increment(ResultKind kind, StatsColumn column) {
    // Captured by value, because ChangeOwn may keep the function until a later login has brought
    // the record.
    ChangeOwn([kind, column](PlayerStatistics& record) {
        ++record.Counter(kind, column);
        return std::vector<std::string>{CounterField(kind)};
    });
}

void StatsService::AddTrackedMinute(bool inGame) {
    ChangeOwn([inGame](PlayerStatistics& record) {
        ++record.inAppTime;
        std::vector<std::string> fields{"inAppTime"};
        if (inGame) {
            ++record.inGameTime;
            fields.push_back("inGameTime");
        }
        return fields;
    });
}

void StatsService::ChangeOwn(Change change) {
    const bool loggedIn = account_.IsLoggedIn();
    // The record may be changed directly only when it was loaded for the account logged in now.
    // Otherwise the change waits, as counting on a record not yet read would lose the stored
    // counts.
    if (loggedIn && ownState_ == OwnState::Loaded && account_.PlayerId() == ownId_) {
        PlayerStatistics& record = cache_[ownId_];
        const std::vector<std::string> fields = change(record);
        const nlohmann::json all = record.ToJson();
        nlohmann::json changed = nlohmann::json::object();
        // Just the touched fields are sent, with their new totals and not the difference: a
        // counter going from 4 to 5 is sent as 5.
        for (const std::string& field : fields)
            changed[field] = all[field];
        Upload(ownId_, changed);
        return;
    }
    // The id ties the change to its account; an empty one marks a change made while logged out.
    // During a running read nothing more is requested, as its answer empties the queue.
    queued_.push_back({loggedIn ? account_.PlayerId() : std::string(), std::move(change)});
    if (loggedIn && ownState_ == OwnState::Unknown)
        ReadOwnRecord();
}

void StatsService::OnLogin(bool ok) {
    if (!ok)
        return;
    const std::string id = account_.PlayerId();
    // A switch of account makes the state Unknown and raises the generation, so an answer still
    // under way for the former id is dropped when it comes.
    if (id != ownId_) {
        ownId_ = id;
        ownState_ = OwnState::Unknown;
        ++ownGeneration_;
        // What another account did stays with it.
        std::erase_if(queued_, [&id](const QueuedChange& queued) {
            return !queued.PlayerId.empty() && queued.PlayerId != id;
        });
    }
    if (ownState_ == OwnState::Unknown)
        ReadOwnRecord();
}

void StatsService::ReadOwnRecord() {
    const std::string id = account_.PlayerId();
    if (!connector_.IsInited()) {
        engine::Log::Warning("Not initialized");
        return;
    }
    if (!IsValidPlayerId(id))
        return;
    ownId_ = id;
    ownState_ = OwnState::Reading;
    const int generation = ownGeneration_;
    connector_.Database().Read(
        kStatistics + id, {},
        [weak = std::weak_ptr<int>(alive_), this, id, generation](DatabaseResult result) {
            if (weak.lock() && generation == ownGeneration_)
                OwnRecordArrived(id, result);
        });
}

void StatsService::OwnRecordArrived(const std::string& id, const DatabaseResult& result) {
    std::optional<PlayerStatistics> record;
    // No stored value means a new player and gives the defaults; a failed read or a value the
    // parser rejects leaves the record empty.
    if (result.Ok)
        record = result.Value.is_null() ? DefaultStatistics(id)
                                        : ParsePlayerStatistics(id, result.Value);
    if (!record) {
        // Unknown still: the changes wait and the next one asks again.
        engine::Log::Warning("Uncompleted task end " + result.Error);
        ownState_ = OwnState::Unknown;
        OnStatisticsRead.Raise(id, false);
        return;
    }
    ownState_ = OwnState::Loaded;
    std::set<std::string> fields;
    // The queued changes run in order on the stored values: a stored count of 10 with two queued
    // wins in that column reaches 12. The set keeps a field touched twice from being listed twice.
    for (QueuedChange& queued : queued_)
        for (std::string& field : queued.Apply(*record))
            fields.insert(std::move(field));
    queued_.clear();
    // Cached before the event is raised, so a listener can fetch the record with
    // GetPlayerStatistics.
    cache_[id] = *record;
    // A player without a record gets theirs whole.
    const nlohmann::json all = record->ToJson();
    nlohmann::json upload = nlohmann::json::object();
    if (result.Value.is_null())
        upload = all;
    else
        for (const std::string& field : fields)
            upload[field] = all[field];
    if (!upload.empty())
        Upload(id, upload);
    OnStatisticsRead.Raise(id, true);
}

void StatsService::Upload(const std::string& playerId, const nlohmann::json& fields) {
    if (!connector_.IsInited() || !account_.IsLoggedIn())
        return;
    nlohmann::json data = fields;
    data["ID"] = playerId;
    connector_.Database().Call(
        "UpdatePlayerStatistics", data,
        [weak = std::weak_ptr<int>(alive_), this](FunctionResult result) {
            if (!weak.lock())
                return;
            if (!result.Ok)
                engine::Log::Warning("[StatsService] statistics upload failed: " +
                                     result.ErrorStatus + " " + result.ErrorMessage);
            // Raised after a failed call too; the warning is the only difference.
            OnGetStatisticUpdate.Raise();
        });
}

void StatsService::CacheAndUpdateStatistics(const std::string& playerId) {
    // While the own record is being read nothing happens here: the answer to that read raises the
    // event.
    if (account_.IsLoggedIn() && playerId == account_.PlayerId()) {
        // The own record is kept current here; reading it again could undo uploads under way.
        if (ownState_ == OwnState::Loaded)
            OnStatisticsRead.Raise(playerId, true);
        else if (ownState_ == OwnState::Unknown)
            ReadOwnRecord();
        return;
    }
    if (!IsValidPlayerId(playerId)) {
        engine::Log::Warning("Invalid PlayFabId");
        OnStatisticsRead.Raise(playerId, false);
        return;
    }
    if (!connector_.IsInited()) {
        engine::Log::Warning("Not initialized");
        OnStatisticsRead.Raise(playerId, false);
        return;
    }
    // A second request for an id already being read sends nothing; the event of the one answer
    // serves both callers.
    if (!reads_.insert(playerId).second)
        return;
    connector_.Database().Read(
        kStatistics + playerId, {},
        [weak = std::weak_ptr<int>(alive_), this, playerId](DatabaseResult result) {
            if (!weak.lock())
                return;
            // Removed before the outcome is looked at, so a failed read can be asked for again,
            // even by a listener of the event.
            reads_.erase(playerId);
            std::optional<PlayerStatistics> record;
            if (result.Ok)
                record = result.Value.is_null() ? DefaultStatistics(playerId)
                                                : ParsePlayerStatistics(playerId, result.Value);
            if (!record) {
                engine::Log::Warning("Uncompleted task end " + result.Error);
                OnStatisticsRead.Raise(playerId, false);
                return;
            }
            // Another player's defaults are only shown: their record is theirs to write.
            cache_[playerId] = std::move(*record);
            OnStatisticsRead.Raise(playerId, true);
        });
}

std::optional<PlayerStatistics> StatsService::GetPlayerStatistics(
    const std::string& playerId) const {
    auto found = cache_.find(playerId);
    if (playerId.empty() || found == cache_.end())
        return std::nullopt;
    return found->second;
}

}  // namespace progression
