#include "progress/Progress.h"
#include "db/TreePath.h"

#include "match/Matchmaker.h"
#include "progress/Arguments.h"
#include "progress/EntryString.h"
#include "progress/PlayerId.h"
#include "settings/Storage.h"
#include "store/MatchTables.h"

namespace server::progress {

using nlohmann::json;
namespace args = arguments;

namespace {

const std::string kScores = "all_scores/";
// Builds of one call: a season's start needs a second; instances racing for one bucket
// sometimes many more.
constexpr int kAttempts = 32;
const std::string kStatistics = "player_statistics/";

const char* ScoreField(rules::RuleSet ruleSet) {
    return ruleSet == rules::RuleSet::English ? "score" : "score_br";
}

std::string RanksPath(rules::RuleSet ruleSet) {
    return ruleSet == rules::RuleSet::English ? "ranks/en" : "ranks/br";
}

std::string DefaultAvatar() {
    return std::to_string(settings::Storage::DEFAULT_AVATAR_SELECTION_ID);
}

// The caller's id as part of a path; the title API hands out no other kind.
const std::string& CallerId(const db::FunctionContext& context) {
    const auto& id = context.caller.playFabId;
    if (!ValidPlayerId(id))
        throw db::FunctionError(403, "PERMISSION_DENIED", "This account has no player id");
    return id;
}

bool FriendMatch(const std::string& matchId) {
    return matchId.find(':') != std::string::npos;
}

}  // namespace

Progress::Progress(store::Store& store, db::ChangeHub& hub, ScoreRules rules, Clock clock)
    : store_(store), hub_(hub), rules_(rules), clock_(std::move(clock)) {}

void Progress::Load() {
    std::unique_lock lock(mutex_);
    // Commits on their way are in the tables already: the store must have them first.
    committed_.wait(lock, [this] { return !committing_ && queue_.empty(); });
    LoadLocked();
}

void Progress::LoadLocked() {
    withStatistics_.clear();
    table_.Load(store_.ReadTree("all_scores"));
    for (auto ruleSet : {rules::RuleSet::English, rules::RuleSet::Brazilian}) {
        auto ranks = RanksPath(ruleSet);
        Buckets(ruleSet).Load(store_.ReadTree(ranks + "/meta"),
                              store_.ReadTree(ranks + "/buckets"));
    }
    resetSeen_ = store_.ReadTree(kResetPath);
}

void Progress::Heard(const std::string& path) {
    const bool score = path.rfind(kScores, 0) == 0;
    if (!score && path.rfind("ranks/", 0) != 0)
        return;
    std::unique_lock lock(mutex_);
    if (score) {
        auto id = path.substr(kScores.size());
        id = id.substr(0, id.find('/'));
        table_.Put(id, store_.ReadTree(kScores + id));
        return;
    }
    for (auto ruleSet : {rules::RuleSet::English, rules::RuleSet::Brazilian}) {
        auto ranks = RanksPath(ruleSet);
        if (db::Related(path, ranks))
            Buckets(ruleSet).Load(store_.ReadTree(ranks + "/meta"),
                                  store_.ReadTree(ranks + "/buckets"));
    }
}

RankBuckets& Progress::Buckets(rules::RuleSet ruleSet) {
    return ruleSet == rules::RuleSet::English ? english_ : brazilian_;
}

void Progress::Register(db::Functions& functions) {
    using Method = json (Progress::*)(const std::string&, const json&);
    const std::pair<const char*, Method> methods[] = {
        {"UpdateScore", &Progress::UpdateScore},
        {"UpdateName", &Progress::UpdateName},
        {"UpdatePlayerStatistics", &Progress::UpdateStatistics},
        {"UpdateAchievements", &Progress::UpdateAchievements},
        {"UpdateAvatar", &Progress::UpdateAvatar},
        {"UpdateBadge", &Progress::UpdateBadge}};
    for (const auto& entry : methods) {
        const Method method = entry.second;  // clang does not capture structured bindings
        functions.Register(entry.first,
                           [this, method](const db::FunctionContext& context, const json& data) {
                               return (this->*method)(CallerId(context), data);
                           });
    }
    // Seasons are the operator's (`checkers-server season`), never a player's.
    for (auto* name : {"Wipe", "ResetTime"})
        functions.Register(name, [](const db::FunctionContext&, const json&) -> json {
            throw db::FunctionError(403, "PERMISSION_DENIED",
                                    "Only an operator starts a new season");
        });
}

void Progress::Unregister(db::Functions& functions) {
    for (auto* name : kFunctionNames)
        functions.Register(name, nullptr);
}

std::optional<std::string> Progress::Read(const std::string& path, const db::Query& query) {
    std::shared_lock lock(mutex_);
    if (path == "all_scores") {
        auto page = table_.Read(query);
        if (!page)
            return std::nullopt;
        return page->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    for (auto ruleSet : {rules::RuleSet::English, rules::RuleSet::Brazilian})
        if (path == RanksPath(ruleSet) + "/meta" && query.order == db::Query::Order::Key &&
            !query.startAt && !query.endAt && !query.equalTo && !query.first && !query.last)
            return Buckets(ruleSet).MetaList();
    return std::nullopt;
}

json Progress::UpdateScore(const std::string& id, const json& data) {
    auto total = EntryScore(args::Member(data, "score"));
    if (!total)
        throw args::Invalid("score must be an entry string such as 00042_1767225600000");
    auto ruleSet = args::RuleSet(data);
    // Only the player's own calls score the player's results: with them kept apart, the
    // results read here stay unscored until this call's commit, and the slow reads run
    // outside the lock that all calls share.
    KeyLocks::Hold player(players_, id);
    Recorded recorded{store_.UnscoredOutcomes(id), store_.UnscoredGivenUpTickets(id, clock_())};
    auto name = AccountName(id);
    Apply([&] { return ScoreLocked(id, *total, ruleSet, recorded, name); });
    return true;
}

std::string Progress::AccountName(const std::string& id) {
    auto account = store_.FindAccount(store::AccountKey::PlayFabId, id);
    return account ? account->displayName : "";
}

std::optional<store::TreeCommit> Progress::ScoreLocked(const std::string& id, std::int64_t total,
                                                       rules::RuleSet ruleSet,
                                                       const Recorded& recorded,
                                                       const std::string& name) {
    auto record = ScoreRecordLocked(id, name);
    const char* field = ScoreField(ruleSet);
    auto stored = EntryScore(record.value(field, json()));
    store::TreeCommit commit;
    commit.resultId = UnscoredResult(id, ruleSet, total - stored.value_or(0), recorded);
    if (commit.resultId.empty())
        return std::nullopt;
    commit.playFabId = id;
    record[field] = EntryString(total, clock_());
    commit.writes.emplace_back(kScores + id, record);
    // Another instance may have moved these buckets since they were read: the commit holds
    // only while they stand as this move saw them.
    if (store_.Shared())
        for (auto& [path, value] : Buckets(ruleSet).Before(stored, total))
            commit.guards.emplace_back(RanksPath(ruleSet) + "/" + path, std::move(value));
    for (auto& [path, value] : Buckets(ruleSet).Move(stored, total))
        commit.writes.emplace_back(RanksPath(ruleSet) + "/" + path, std::move(value));
    return commit;
}

std::string Progress::UnscoredResult(const std::string& id, rules::RuleSet ruleSet,
                                     std::int64_t points, const Recorded& recorded) {
    if (points <= 0)
        return "";
    for (const auto& outcome : recorded.outcomes) {
        if (FriendMatch(outcome.matchId) || rules::ParseRuleSet(outcome.ruleSet) != ruleSet)
            continue;
        int worth = outcome.winner.empty() ? rules_.draw
                                           : (outcome.winner == id ? rules_.win : rules_.defeat);
        if (worth == points)
            return store::matches::OutcomeResultId(outcome.matchId);
    }
    // A ticket nobody took is good for one result against the online bot; the server does not
    // see that match, so any of its results is taken.
    for (const auto& ticket : recorded.tickets) {
        if (match::Matchmaker::QueueRuleSet(ticket.queue) != ruleSet ||
            ticket.giveUp - ticket.created < rules_.botTicketSeconds * std::int64_t{1000})
            continue;
        if (points == rules_.win || points == rules_.draw || points == rules_.defeat)
            return store::matches::TicketResultId(ticket.id);
    }
    return "";
}

void Progress::Apply(const std::function<std::optional<store::TreeCommit>()>& build) {
    std::vector<std::string> changed;
    {
        std::unique_lock lock(mutex_, std::defer_lock);
        auto result = store::CommitResult::Stale;
        // Stale: another process started a season or changed what the commit built on
        // meanwhile; the tables were read again.
        for (int attempt = 0; attempt < kAttempts && result == store::CommitResult::Stale;
             ++attempt) {
            lock.lock();
            auto commit = build();
            if (!commit)
                throw db::FunctionError(403, "PERMISSION_DENIED",
                                        "No recorded result of this player leads to this score");
            for (auto& [path, value] : commit->writes)
                changed.push_back(path);
            result = CommitLocked(std::move(*commit), lock);
        }
        if (result == store::CommitResult::AlreadyScored)
            throw db::FunctionError(403, "PERMISSION_DENIED", "This result was scored already");
        if (result == store::CommitResult::Stale)
            throw db::FunctionError(503, "UNAVAILABLE", "A new season is starting");
    }
    for (const auto& path : changed)
        hub_.Changed(path);
}

store::CommitResult Progress::CommitLocked(store::TreeCommit commit,
                                           std::unique_lock<std::shared_mutex>& lock) {
    commit.guards.emplace_back(kResetPath, resetSeen_);
    // The tables in memory run ahead of the store by the commits on their way, so the next
    // call builds on them; a failed batch reads everything again.
    for (auto& [path, value] : commit.writes) {
        if (path.rfind(kScores, 0) != 0)
            continue;
        auto id = path.substr(kScores.size());
        // A score record is written whole: another instance's change of it must not be lost.
        if (store_.Shared())
            commit.guards.emplace_back(path, table_.Find(id));
        table_.Put(id, value);
    }
    Waiting mine;
    mine.commit = std::move(commit);
    queue_.push_back(&mine);
    while (!mine.done) {
        if (!committing_) {
            CommitQueued(lock);
            continue;
        }
        // Woken alone, and without the lock: once done, or to commit the calls queued behind
        // a batch. Waking every waiter to take the lock in turn cost more than the commits.
        lock.unlock();
        mine.wake.acquire();
        if (mine.done)
            break;
        lock.lock();
    }
    if (lock.owns_lock())
        lock.unlock();
    if (mine.error)
        std::rethrow_exception(mine.error);
    return mine.result;
}

void Progress::CommitQueued(std::unique_lock<std::shared_mutex>& lock) {
    committing_ = true;
    std::vector<Waiting*> batch;
    batch.swap(queue_);
    std::vector<store::TreeCommit> commits;
    for (auto* waiting : batch)
        commits.push_back(std::move(waiting->commit));
    lock.unlock();
    // Many callers' commits in one transaction: one write to disk for all of them.
    auto result = store::CommitResult::Ok;
    std::exception_ptr error;
    try {
        result = store_.CommitTrees(commits);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (error || result != store::CommitResult::Ok) {
        // Calls queued meanwhile built on this batch: they are built again.
        for (auto* waiting : queue_) {
            waiting->result = store::CommitResult::Stale;
            waiting->Finish();
        }
        queue_.clear();
        LoadLocked();
    }
    for (auto* waiting : batch) {
        waiting->result = result;
        waiting->error = error;
        waiting->Finish();
    }
    committing_ = false;
    if (!queue_.empty())
        queue_.front()->wake.release();
    committed_.notify_all();
}

json Progress::ScoreRecordLocked(const std::string& id, const std::string& accountName) {
    json record = table_.Find(id);
    if (record.is_null())
        record = {{"avatar", DefaultAvatar()}, {"badge", 0}};
    if (!record.contains("name") && !accountName.empty())
        record["name"] = accountName;
    return record;
}

std::vector<std::pair<std::string, json>> Progress::DefaultStatistics(const std::string& id) {
    if (!withStatistics_.insert(id).second || !store_.ReadTree(kStatistics + id).is_null())
        return {};
    json record = {{"wins", "0_0_0_0"},
                   {"draws", "0_0_0_0"},
                   {"defeats", "0_0_0_0"},
                   {"inAppTime", 0},
                   {"inGameTime", 0},
                   {"gamesInTotal", 0},
                   {"gamesQuit", 0},
                   {"currentGameTurns", 0},
                   {"winStreak", 0},
                   {"winAllDifficulties", true},
                   {"avatar", DefaultAvatar()},
                   {"badge", 0}};
    return {{kStatistics + id, record}};
}

json Progress::UpdateName(const std::string& id, const json& data) {
    auto name = args::Name(data);
    Apply([&] {
        auto record = ScoreRecordLocked(id, name);
        record["name"] = name;
        store::TreeCommit commit;
        commit.writes = DefaultStatistics(id);
        commit.writes.emplace_back(kScores + id, record);
        return std::optional(commit);
    });
    return true;
}

json Progress::UpdateStatistics(const std::string& id, const json& data) {
    if (!data.is_object())
        throw args::Invalid("the statistics must be an object");
    std::vector<std::pair<std::string, json>> fields;
    for (auto& [name, value] : data.items())
        if (name != "ID")
            fields.emplace_back(kStatistics + id + "/" + name, args::Statistic(name, value));
    Apply([&] {
        store::TreeCommit commit;
        commit.writes = DefaultStatistics(id);
        commit.writes.insert(commit.writes.end(), fields.begin(), fields.end());
        return std::optional(commit);
    });
    return true;
}

json Progress::UpdateAchievements(const std::string& id, const json& data) {
    store::TreeCommit commit;
    commit.writes.emplace_back("achievements/" + id + "/achievementData", args::Achievements(data));
    Apply([&] { return std::optional(commit); });
    return true;
}

json Progress::UpdateAvatar(const std::string& id, const json& data) {
    return SetSelection(id, "avatar", args::Avatar(args::Member(data, "avatar")));
}

json Progress::UpdateBadge(const std::string& id, const json& data) {
    return SetSelection(id, "badge", args::Badge(args::Member(data, "badge")));
}

json Progress::SetSelection(const std::string& id, const char* name, const json& value) {
    auto accountName = AccountName(id);
    Apply([&] {
        auto record = ScoreRecordLocked(id, accountName);
        record[name] = value;
        store::TreeCommit commit;
        commit.writes = DefaultStatistics(id);
        commit.writes.emplace_back(kStatistics + id + "/" + name, value);
        commit.writes.emplace_back(kScores + id, record);
        return std::optional(commit);
    });
    return true;
}

}  // namespace server::progress
