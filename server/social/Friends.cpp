#include "social/Friends.h"

#include <algorithm>

#include "engine/Log.h"

namespace server::social {

using nlohmann::json;

namespace {

void Insert(std::vector<std::string>& sorted, const std::string& id) {
    auto at = std::lower_bound(sorted.begin(), sorted.end(), id);
    if (at == sorted.end() || *at != id)
        sorted.insert(at, id);
}

void Erase(std::vector<std::string>& sorted, const std::string& id) {
    auto at = std::lower_bound(sorted.begin(), sorted.end(), id);
    if (at != sorted.end() && *at == id)
        sorted.erase(at);
}

}  // namespace

Friends::Friends(store::Store& store, Clock clock, const std::string& titleId)
    : store_(store),
      clock_(std::move(clock)),
      tagPrefix_("title." + (titleId.size() == 5 ? titleId : std::string("CHKRS")) + ".") {}

void Friends::Load() {
    std::size_t skipped = 0;
    auto relations = store_.LoadRelations(skipped);
    if (skipped)
        engine::Log::Warning("[Friends] " + std::to_string(skipped) +
                             " damaged friend relations left out");
    std::unique_lock lock(mutex_);
    relations_.clear();
    others_.clear();
    for (auto& r : relations) {
        Insert(others_[r.players[0]], r.players[1]);
        Insert(others_[r.players[1]], r.players[0]);
        relations_.emplace(KeyOf(r.players), std::move(r));
    }
}

std::string Friends::KeyOf(const std::array<std::string, 2>& pair) {
    return pair[0] + ":" + pair[1];
}

std::mutex& Friends::LockFor(const std::array<std::string, 2>& pair) {
    return pairLocks_[std::hash<std::string>{}(KeyOf(pair)) % pairLocks_.size()];
}

std::optional<FriendRelation> Friends::Find(const std::array<std::string, 2>& pair) const {
    std::shared_lock lock(mutex_);
    auto it = relations_.find(KeyOf(pair));
    if (it == relations_.end())
        return std::nullopt;
    return it->second;
}

bool Friends::Full(const std::string& player) const {
    std::shared_lock lock(mutex_);
    auto it = others_.find(player);
    return it != others_.end() && it->second.size() >= kMaxRelations;
}

// The store is written first: memory never shows a change the disk does not hold.
void Friends::Apply(const Change& change) {
    const auto& r = change.relation;
    if (change.kind == Change::Kind::Save)
        store_.SaveRelation(r);
    else
        store_.DeleteRelation(r.players);
    std::unique_lock lock(mutex_);
    if (change.kind == Change::Kind::Save) {
        relations_[KeyOf(r.players)] = r;
        Insert(others_[r.players[0]], r.players[1]);
        Insert(others_[r.players[1]], r.players[0]);
        return;
    }
    relations_.erase(KeyOf(r.players));
    Erase(others_[r.players[0]], r.players[1]);
    Erase(others_[r.players[1]], r.players[0]);
}

int Friends::Act(FriendOp op, const std::string& caller, const std::string& target,
                 const std::string& ruleSet) {
    if (caller == target || !Known(target))
        return 0;
    const auto pair = PairOf(caller, target);
    std::lock_guard lock(LockFor(pair));
    auto current = Find(pair);
    if (op == FriendOp::Add && !current && (Full(caller) || Full(target)))
        return 0;
    const FriendCall call{op, IndexIn(pair, caller), clock_(), ruleSet};
    auto change = Decide(current, pair, call);
    if (change.kind == Change::Kind::Refused)
        return 0;
    Apply(change);
    return op == FriendOp::Invite ? change.inviteResult : 1;
}

bool Friends::Known(const std::string& player) {
    {
        std::shared_lock lock(namesMutex_);
        if (names_.count(player))
            return true;
    }
    auto account = store_.FindAccount(store::AccountKey::PlayFabId, player);
    if (!account)
        return false;
    NameChanged(player, account->displayName);
    return true;
}

std::string Friends::NameOf(const std::string& player) {
    {
        std::shared_lock lock(namesMutex_);
        if (auto it = names_.find(player); it != names_.end())
            return it->second;
    }
    Known(player);
    std::shared_lock lock(namesMutex_);
    auto it = names_.find(player);
    return it == names_.end() ? "" : it->second;
}

void Friends::NameChanged(const std::string& player, const std::string& name) {
    std::unique_lock lock(namesMutex_);
    names_[player] = name;
}

json Friends::Entry(const FriendRelation& r, int viewer, store::UnixMs now) {
    const std::string& id = r.players[1 - viewer];
    auto name = NameOf(id);
    json presence = json::array();
    for (auto& tag : presence_.TagsOf(id))
        presence.push_back({{"TagValue", tagPrefix_ + tag}});
    json profile = {{"PlayerId", id}, {"Tags", std::move(presence)}};
    json entry = {{"FriendPlayFabId", id}, {"Tags", *TagsFor(r, viewer, now)}};
    if (!name.empty()) {
        profile["DisplayName"] = name;
        entry["TitleDisplayName"] = name;
    }
    entry["Profile"] = std::move(profile);
    return entry;
}

json Friends::List(const std::string& caller) {
    const auto now = clock_();
    presence_.Seen(caller, now);
    std::vector<FriendRelation> relations;
    {
        std::shared_lock lock(mutex_);
        if (auto it = others_.find(caller); it != others_.end())
            for (auto& other : it->second)
                relations.push_back(relations_.at(KeyOf(PairOf(caller, other))));
    }
    json friends = json::array();
    for (auto& r : relations) {
        const int viewer = IndexIn(r.players, caller);
        if (TagsFor(r, viewer, now))
            friends.push_back(Entry(r, viewer, now));
    }
    return json{{"Friends", std::move(friends)}};
}

std::optional<rules::RuleSet> Friends::MatchPermit(const std::string& inviter,
                                                   const std::string& invitee) {
    auto r = Find(PairOf(inviter, invitee));
    if (!r || r->link != store::FriendLink::Friends || r->invite != store::InviteState::Accepted ||
        r->matchCreated || r->players[r->inviter] != inviter ||
        clock_() - r->inviteAnswered > kInviteLifetimeMs)
        return std::nullopt;
    return rules::ParseRuleSet(r->ruleSet);
}

void Friends::MatchCreated(const std::string& inviter, const std::string& invitee) {
    const auto pair = PairOf(inviter, invitee);
    std::lock_guard lock(LockFor(pair));
    auto r = Find(pair);
    if (!r || r->matchCreated)
        return;
    r->matchCreated = true;
    Apply({Change::Kind::Save, *r, 0});
}

}  // namespace server::social
