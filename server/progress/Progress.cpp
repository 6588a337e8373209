/*
 * Keeps players' scores, ranks, names, selections and statistics, and commits their changes in
 * batches. A call is checked on the caller's thread, does its reads and joins queue_ through Take;
 * one committer thread takes what has gathered, builds each call's writes against the tables in
 * memory and commits them together. The tables change during building, before the store does, so a
 * failed commit is followed by Reload and by each call on its own. A batch's answers wait for the
 * disk. Where both are needed, cycle_ is locked before mutex_; queueMutex_ guards the queue,
 * stopped_ and syncing_.
 */
#include "progress/Progress.h"
#include "db/TreePath.h"

#include <algorithm>

#include "engine/Log.h"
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
// Calls whose reads are older than this many batches read again before they are built.
constexpr std::uint64_t kKeptBatches = 16;
constexpr std::size_t kMaxWaiting = 4096;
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

// Matches with such an id earn no points: UnscoredResult passes them over.
bool FriendMatch(const std::string& matchId) {
    return matchId.find(':') != std::string::npos;
}

// The statistics record a player starts with; written member by member where nothing is yet.
const json& DefaultStatistics() {
    static const json record = {{"wins", "0_0_0_0"},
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
    return record;
}

db::FunctionError Refused(const char* message) {
    return db::FunctionError(403, "PERMISSION_DENIED", message);
}

}  // namespace

// The thread enters Run at once, so the members Run uses must be constructed before committer_.
Progress::Progress(store::Store& store, db::ChangeHub& hub, ScoreRules rules, Clock clock)
    : store_(store), hub_(hub), rules_(rules), clock_(std::move(clock)), committer_([this] {
          Run();
      }) {}

Progress::~Progress() {
    Stop();
}

// Calls already queued are still committed, since Run ends only on an empty queue; later ones are
// refused by Take. After the join, batches may still be waiting for the disk, and their callbacks
// use this object, so Stop also waits for syncing_ to reach 0. A second Stop, such as the
// destructor's, finds nothing to join.
void Progress::Stop() {
    {
        std::lock_guard lock(queueMutex_);
        stopped_ = true;
    }
    queued_.notify_one();
    if (committer_.joinable())
        committer_.join();
    std::unique_lock lock(queueMutex_);
    synced_.wait(lock, [this] { return syncing_ == 0; });
}

void Progress::Load() {
    // A batch on its way is in the tables already: the store must have it first.
    std::lock_guard cycle(cycle_);
    std::unique_lock lock(mutex_);
    LoadLocked();
}

// Needs mutex_ held. withStatistics_ is emptied too, because the defaults it remembers may have
// been part of a commit that failed.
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

// Takes in a change reported for a path. A score path reads one player's whole record again:
// "all_scores/AB12/score" gives the id "AB12". A path that touches a rule set's ranks loads that
// set's buckets; other paths are ignored.
void Progress::Heard(const std::string& path) {
    const bool score = path.rfind(kScores, 0) == 0;
    if (!score && path.rfind("ranks/", 0) != 0)
        return;
    // Waits for a running batch: reading the store between its building and its commit would wipe
    // the batch's changes from the tables.
    std::lock_guard cycle(cycle_);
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
    using Method = void (Progress::*)(const std::string&, const json&, Done);
    const std::pair<const char*, Method> methods[] = {
        {"UpdateScore", &Progress::UpdateScore},
        {"UpdateName", &Progress::UpdateName},
        {"UpdatePlayerStatistics", &Progress::UpdateStatistics},
        {"UpdateAchievements", &Progress::UpdateAchievements},
        {"UpdateAvatar", &Progress::UpdateAvatar},
        {"UpdateBadge", &Progress::UpdateBadge}};
    for (const auto& entry : methods) {
        const Method method = entry.second;  // clang does not capture structured bindings
        // CallerId runs before the method, so an id that is no valid path part does not reach it.
        functions.RegisterLater(entry.first, [this, method](const db::FunctionContext& context,
                                                            const json& data, Done done) {
            (this->*method)(CallerId(context), data, std::move(done));
        });
    }
    // Seasons are the operator's (`checkers-server season`), never a player's.
    for (auto* name : {"Wipe", "ResetTime"})
        functions.Register(name, [](const db::FunctionContext&, const json&) -> json {
            throw Refused("Only an operator starts a new season");
        });
}

// Replaces the handlers, which hold a pointer to this object. A name added in Register belongs in
// kFunctionNames too, or its handler stays.
void Progress::Unregister(db::Functions& functions) {
    for (auto* name : kFunctionNames)
        functions.Register(name, nullptr);
}

// Answers from the tables under a shared lock, so readers hold up builds and loads but not each
// other. nullopt means the tables have no answer for this path or query.
std::optional<std::string> Progress::Read(const std::string& path, const db::Query& query) {
    std::shared_lock lock(mutex_);
    if (path == "all_scores") {
        auto page = table_.Read(query);
        if (!page)
            return std::nullopt;
        // With replace, text that is no valid UTF-8 gets substitute characters; by default dump
        // would throw on it.
        return page->dump(-1, ' ', false, json::error_handler_t::replace);
    }
    // Only the plain list in key order is kept ready; bounds or a limit make the result nullopt.
    for (auto ruleSet : {rules::RuleSet::English, rules::RuleSet::Brazilian})
        if (path == RanksPath(ruleSet) + "/meta" && query.order == db::Query::Order::Key &&
            !query.startAt && !query.endAt && !query.equalTo && !query.first && !query.last)
            return Buckets(ruleSet).MetaList();
    return std::nullopt;
}

// Runs on the caller's thread. A throw here means the call was not queued and its done is not
// called; a queued call is answered through done.
void Progress::Take(Call call) {
    call.claim = store::RequestClaim::Pending();
    // The reads overlap other calls' commits; what those score meanwhile is in taken_.
    if (call.fetch) {
        // Noted before the reads, so a batch that commits while they run counts as later and its
        // results are still looked up in taken_.
        call.fetched = batches_;
        call.fetch();
    }
    {
        std::lock_guard lock(queueMutex_);
        // Tested under the lock Stop sets it with, so a call is either refused here or still
        // drained by Run.
        if (stopped_)
            throw db::FunctionError(503, "UNAVAILABLE", "The server is stopping");
        // Under overload a call is turned away at once rather than answered late.
        if (queue_.size() >= kMaxWaiting)
            throw db::FunctionError(503, "UNAVAILABLE",
                                    "The server is busy; try again in a moment");
        queue_.push_back(std::move(call));
    }
    queued_.notify_one();
}

// Calls that arrive during a commit gather in queue_ and form the next batch, so one commit serves
// more calls as the load grows.
void Progress::Run() {
    std::unique_lock lock(queueMutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        if (queue_.empty())
            return;
        auto batch = std::exchange(queue_, {});
        // Unlocked during the commit, so Take can go on queueing.
        lock.unlock();
        {
            std::lock_guard cycle(cycle_);
            CommitBatch(batch);
        }
        lock.lock();
    }
}

// Works out one call's writes and throws if the call is refused. With kKeptBatches at 16, reads
// made at batch count 10 are good up to count 26, while takenBy_ still holds the 16 batches since;
// at 27 the oldest is gone and the call reads again. The reads come before mutex_ is locked, so
// Read does not wait for them.
store::TreeCommit Progress::Build(Call& call) {
    // Read before the oldest batch whose results are still known: read again.
    if (call.fetch && (!call.fetched || *call.fetched + kKeptBatches < batches_)) {
        call.fetched = batches_;
        call.fetch();
    }
    std::unique_lock lock(mutex_);
    auto commit = call.build();
    if (!commit)
        throw Refused("No recorded result of this player leads to this score");
    return std::move(*commit);
}

// Builds the calls in order, each on the tables as the earlier ones left them. A refused call only
// fills its own slot in refusals, so commits may be shorter than calls and the two do not match by
// index.
void Progress::CommitBatch(std::vector<Call>& calls) {
    // Shared, because the disk callback may use it after this function has returned.
    auto batch = std::make_shared<Batch>();
    batch->refusals.resize(calls.size());
    std::vector<store::RequestClaim*> claims;
    for (size_t i = 0; i < calls.size(); ++i) {
        try {
            batch->commits.push_back(Build(calls[i]));
            claims.push_back(calls[i].claim);
        } catch (...) {
            batch->refusals[i] = std::current_exception();
        }
    }
    batch->calls = std::move(calls);
    if (batch->commits.empty())
        return Answer(*batch, true);
    auto result = store::CommitResult::Ok;
    // Counted before the commit, because the callback may run before CommitLocked returns.
    Syncing(+1);
    try {
        // The answers wait for the disk; the next batch does not.
        result = CommitLocked(batch->commits, std::move(claims), [this, batch](bool synced) {
            // The answers go first: once the count reaches 0, Stop may return and this object may
            // go.
            Answer(*batch, synced);
            Syncing(-1);
        });
    } catch (...) {
        result = store::CommitResult::Stale;
    }
    Scored(result == store::CommitResult::Ok);
    if (result == store::CommitResult::Ok)
        return;
    // Relies on a failed commit not calling the callback, which would count down a second time.
    Syncing(-1);
    // Later calls built on the failed ones: each is built again, on the store as it is.
    Reload();
    // Calls refused in the batch are tried again as well, since a refusal may have rested on
    // changes that never reached the store.
    for (auto& call : batch->calls) {
        // Makes Build repeat the reads, whatever the batch count.
        call.fetched.reset();
        CommitAlone(call);
    }
}

// A refused call gets its own error even when the disk failed; the others get true only if the
// batch was synced. The streams are told in both cases.
void Progress::Answer(Batch& batch, bool synced) {
    auto lost = std::make_exception_ptr(std::runtime_error("the commit did not reach the disk"));
    for (size_t i = 0; i < batch.calls.size(); ++i) {
        auto error = batch.refusals[i] ? batch.refusals[i] : (synced ? nullptr : lost);
        batch.calls[i].done(error ? json() : json(true), error);
    }
    Tell(batch.commits);
}

// syncing_ counts the batches whose disk callback has not finished; Stop waits on it.
void Progress::Syncing(int change) {
    std::lock_guard lock(queueMutex_);
    syncing_ += change;
    if (syncing_ == 0)
        synced_.notify_all();
}

// Commits one call by itself and answers it here, without a disk callback. AlreadyScored ends the
// call at once; Stale builds it again on the reloaded tables, at most kAttempts times in all.
void Progress::CommitAlone(Call& call) {
    // Stale: another process started a season or changed what the commit built on meanwhile.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<store::TreeCommit> commits;
        try {
            commits.push_back(Build(call));
        } catch (...) {
            return call.done(json(), std::current_exception());
        }
        auto result = store::CommitResult::Ok;
        try {
            result = CommitLocked(commits, {call.claim}, nullptr);
        } catch (...) {
            // The result must leave taken_, or the player could not score it with a later call.
            Scored(false);
            Reload();
            return call.done(json(), std::current_exception());
        }
        Scored(result == store::CommitResult::Ok);
        call.fetched.reset();  // the next attempt reads again
        if (result == store::CommitResult::Ok) {
            call.done(true, nullptr);
            return Tell(commits);
        }
        Reload();
        if (result == store::CommitResult::AlreadyScored)
            return call.done(json(),
                             std::make_exception_ptr(Refused("This result was scored already")));
    }
    call.done(json(), std::make_exception_ptr(
                          db::FunctionError(503, "UNAVAILABLE", "A new season is starting")));
}

// Tells whether the batch being built already scores a result of this player. The "/" test keeps
// the id "12" from matching "123/...".
bool Progress::ScoringInBatch(const std::string& id) const {
    return std::any_of(building_.begin(), building_.end(), [&](const std::string& result) {
        return result.size() > id.size() && result.compare(0, id.size(), id) == 0 &&
               result[id.size()] == '/';
    });
}

// Closes the batch being built. On failure its results are free to be scored again. On success
// they stay in taken_ while the next 16 batches commit, since a waiting call may have read them as
// unscored. A batch without scores adds an empty entry too, which keeps takenBy_ in step with
// batches_.
void Progress::Scored(bool committed) {
    if (!committed) {
        for (const auto& result : building_)
            taken_.erase(result);
        building_.clear();
        return;
    }
    takenBy_.push_back(std::exchange(building_, {}));
    if (takenBy_.size() > kKeptBatches) {
        for (const auto& result : takenBy_.front())
            taken_.erase(result);
        takenBy_.pop_front();
    }
    ++batches_;
}

// After a failed commit the tables run ahead of the store.
void Progress::Reload() {
    std::unique_lock lock(mutex_);
    try {
        LoadLocked();
    } catch (const std::exception& e) {
        // Logged, not thrown, so the committer goes on and its calls still get an answer.
        engine::Log::Error(std::string("[Server] reading the scores again failed: ") + e.what());
    }
}

// Needs at least one commit, as the season guard goes onto the first; CommitBatch returns earlier
// when it has none. With a durable callback the store reports the disk later; without one, the
// result is all the caller gets.
store::CommitResult Progress::CommitLocked(std::vector<store::TreeCommit>& commits,
                                           std::vector<store::RequestClaim*> claims,
                                           std::function<void(bool synced)> durable) {
    // One look at the season's start covers the whole batch.
    commits.front().guards.emplace_back(kResetPath, resetSeen_);
    std::erase(claims, nullptr);
    // Lives until the return, so it spans the store call below.
    store::RequestClaim::Carry carry(std::move(claims));
    if (durable)
        return store_.CommitTreesThenSync(commits, std::move(durable));
    return store_.CommitTrees(commits);
}

// The streams hear of each node once per batch, after the calls were answered.
void Progress::Tell(const std::vector<store::TreeCommit>& commits) {
    std::vector<std::string> changed;
    for (const auto& commit : commits) {
        for (const auto& [path, value] : commit.defaults)
            changed.push_back(path);
        for (const auto& [path, value] : commit.writes)
            changed.push_back(path);
    }
    // Commits of one batch may write the same path, as when a player sets a name twice; sorting
    // brings the copies together for unique.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (const auto& path : changed)
        hub_.Changed(path);
}

// The client sends its new total, not the points won. Bad arguments throw here, before anything is
// queued.
void Progress::UpdateScore(const std::string& id, const json& data, Done done) {
    auto total = EntryScore(args::Member(data, "score"));
    if (!total)
        throw args::Invalid("score must be an entry string such as 00042_1767225600000");
    auto ruleSet = args::RuleSet(data);
    // Shared by the two lambdas: a repeated fetch overwrites what the next build reads.
    auto recorded = std::make_shared<Recorded>();
    auto name = std::make_shared<std::string>();
    Take(
        {[this, id, recorded, name] {
             *recorded = {store_.UnscoredOutcomes(id), store_.UnscoredGivenUpTickets(id, clock_())};
             *name = AccountName(id);
         },
         [this, id, total = *total, ruleSet, recorded, name] {
             auto commit = ScoreLocked(id, total, ruleSet, *recorded, *name);
             // Another server's score of the player may not have reached this one yet.
             if (!commit && store_.Shared() && !ScoringInBatch(id)) {
                 // Not done while the batch being built scores for this player: the store lacks
                 // that change, and this would undo it in the table.
                 table_.Put(id, store_.ReadTree(kScores + id));
                 commit = ScoreLocked(id, total, ruleSet, *recorded, *name);
             }
             return commit;
         },
         std::move(done)});
}

std::string Progress::AccountName(const std::string& id) {
    auto account = store_.FindAccount(store::AccountKey::PlayFabId, id);
    return account ? account->displayName : "";
}

// Accepts the total only if its step from the stored score is the worth of one unscored result.
// With 40 stored, a total of 43 needs a result worth 3; no stored score counts as 0. On nullopt
// nothing has been changed, so UpdateScore may call it a second time.
std::optional<store::TreeCommit> Progress::ScoreLocked(const std::string& id, std::int64_t total,
                                                       rules::RuleSet ruleSet,
                                                       const Recorded& recorded,
                                                       const std::string& name) {
    const char* field = ScoreField(ruleSet);
    const json& seen = table_.Find(id, field);
    auto stored = EntryScore(seen);
    store::TreeCommit commit;
    commit.resultId = UnscoredResult(id, ruleSet, total - stored.value_or(0), recorded);
    if (commit.resultId.empty())
        return std::nullopt;
    // Taken at once, so a later call in the same batch cannot score this result again.
    building_.push_back(id + "/" + commit.resultId);
    taken_.insert(building_.back());
    commit.playFabId = id;
    // Another instance may have moved this score or these buckets since they were read: the
    // commit holds only while they stand as this move saw them.
    if (store_.Shared()) {
        // The guards must be gathered before ScoreMembersLocked and Move, which change the record
        // and the buckets they describe.
        commit.guards.emplace_back(kScores + id + "/" + field, seen);
        for (auto& [path, value] : Buckets(ruleSet).Before(stored, total))
            commit.guards.emplace_back(RanksPath(ruleSet) + "/" + path, std::move(value));
    }
    // The stored time is this server's clock; the one in the client's text is not used.
    ScoreMembersLocked(commit, id, {{field, EntryString(total, clock_())}}, name);
    for (auto& [path, value] : Buckets(ruleSet).Move(stored, total))
        commit.writes.emplace_back(RanksPath(ruleSet) + "/" + path, std::move(value));
    return commit;
}

// Finds one unscored result worth exactly these points, or gives an empty text. Results are not
// added up: if a win were worth 3 and a draw 1, a step of 4 would match nothing. Recorded matches
// are tried before tickets.
std::string Progress::UnscoredResult(const std::string& id, rules::RuleSet ruleSet,
                                     std::int64_t points, const Recorded& recorded) {
    // A total that stays the same or falls is refused whatever the rules say a result is worth.
    if (points <= 0)
        return "";
    // A result scored by a batch after the reads is not there for another call of the player.
    auto untaken = [&](std::string result) {
        return taken_.contains(id + "/" + result) ? std::string() : result;
    };
    for (const auto& outcome : recorded.outcomes) {
        if (FriendMatch(outcome.matchId) || rules::ParseRuleSet(outcome.ruleSet) != ruleSet)
            continue;
        // A recorded match without a winner is a draw.
        int worth = outcome.winner.empty() ? rules_.draw
                                           : (outcome.winner == id ? rules_.win : rules_.defeat);
        if (worth != points)
            continue;
        if (auto result = untaken(store::matches::OutcomeResultId(outcome.matchId));
            !result.empty())
            return result;
    }
    // A ticket nobody took is good for one result against the online bot; the server does not
    // see that match, so any of its results is taken.
    if (points != rules_.win && points != rules_.draw && points != rules_.defeat)
        return "";
    // The ticket must have waited long enough. Its times are milliseconds, so 30 botTicketSeconds
    // would ask for 30000; the 64-bit factor keeps the product from overflowing an int.
    for (const auto& ticket : recorded.tickets) {
        if (match::Matchmaker::QueueRuleSet(ticket.queue) != ruleSet ||
            ticket.giveUp - ticket.created < rules_.botTicketSeconds * std::int64_t{1000})
            continue;
        if (auto result = untaken(store::matches::TicketResultId(ticket.id)); !result.empty())
            return result;
    }
    return "";
}

// Changes the player's record in the table and adds the same change to the commit. The given
// members are written outright; a missing avatar, badge or name goes in as a default. The table is
// ahead of the store from here on, until the commit succeeds or Reload sets it back.
void Progress::ScoreMembersLocked(store::TreeCommit& commit, const std::string& id,
                                  std::vector<std::pair<const char*, json>> members,
                                  const std::string& accountName) {
    json record = table_.Find(id);
    if (!record.is_object())
        record = json::object();
    for (auto& [name, value] : members) {
        // Copied into the record first, because the next line moves value away.
        record[name] = value;
        commit.writes.emplace_back(kScores + id + "/" + name, std::move(value));
    }
    // Only members: a whole record written from what this server holds could undo another
    // server's change of another member.
    auto fill = [&](const char* name, json value) {
        if (record.contains(name))
            return;
        record[name] = value;
        commit.defaults.emplace_back(kScores + id + "/" + name, std::move(value));
    };
    fill("avatar", DefaultAvatar());
    fill("badge", 0);
    // Without a known account name the member is left out, not stored empty.
    if (!accountName.empty())
        fill("name", accountName);
    table_.Put(id, std::move(record));
}

// Adds the starting statistics the first time a player comes up after a load. After a failed
// commit the reload forgets the id, so the next build adds them again.
void Progress::StatisticsDefaultsLocked(store::TreeCommit& commit, const std::string& id) {
    if (!withStatistics_.insert(id).second)
        return;
    for (auto& [name, value] : DefaultStatistics().items())
        commit.defaults.emplace_back(kStatistics + id + "/" + name, value);
}

void Progress::UpdateName(const std::string& id, const json& data, Done done) {
    auto name = args::Name(data);
    // No reads are needed, because the new name also stands in for the account's.
    Take({{},
          [this, id, name] {
              store::TreeCommit commit;
              StatisticsDefaultsLocked(commit, id);
              ScoreMembersLocked(commit, id, {{"name", name}}, name);
              return std::optional(std::move(commit));
          },
          std::move(done)});
}

void Progress::UpdateStatistics(const std::string& id, const json& data, Done done) {
    if (!data.is_object())
        throw args::Invalid("the statistics must be an object");
    std::vector<std::pair<std::string, json>> fields;
    // Statistic throws on an unknown name, so only listed names reach a path, and one bad field
    // refuses the call before it is queued.
    for (auto& [name, value] : data.items())
        if (name != "ID")
            fields.emplace_back(kStatistics + id + "/" + name, args::Statistic(name, value));
    Take({{},
          [this, id, fields = std::move(fields)] {
              store::TreeCommit commit;
              StatisticsDefaultsLocked(commit, id);
              // Copied, not moved, because the build may run again after a failed commit.
              commit.writes = fields;
              return std::optional(std::move(commit));
          },
          std::move(done)});
}

void Progress::UpdateAchievements(const std::string& id, const json& data, Done done) {
    // Uses no table, so the commit is made here and each build hands out a copy. It replaces the
    // stored achievementData as a whole.
    store::TreeCommit commit;
    commit.writes.emplace_back("achievements/" + id + "/achievementData", args::Achievements(data));
    Take({{}, [commit = std::move(commit)] { return std::optional(commit); }, std::move(done)});
}

void Progress::UpdateAvatar(const std::string& id, const json& data, Done done) {
    SetSelection(id, "avatar", args::Avatar(args::Member(data, "avatar")), std::move(done));
}

void Progress::UpdateBadge(const std::string& id, const json& data, Done done) {
    SetSelection(id, "badge", args::Badge(args::Member(data, "badge")), std::move(done));
}

// Writes the avatar or badge to the statistics and to the score record in one commit, so the two
// change together. name is kept as a bare pointer until the build, so it must be a string literal
// or live as long.
void Progress::SetSelection(const std::string& id, const char* name, const json& value, Done done) {
    auto accountName = std::make_shared<std::string>();
    Take({[this, id, accountName] { *accountName = AccountName(id); },
          [this, id, name, value, accountName] {
              store::TreeCommit commit;
              StatisticsDefaultsLocked(commit, id);
              commit.writes.emplace_back(kStatistics + id + "/" + name, value);
              ScoreMembersLocked(commit, id, {{name, value}}, *accountName);
              return std::optional(std::move(commit));
          },
          std::move(done)});
}

}  // namespace server::progress
