/*
 * Answers friend lists from memory and sends each relation change through the store first. Act and
 * MatchCreated hand a decision to ChangeStored, which takes the pair's lock, lets the store run
 * the decision on its current relation and then brings memory in line. List joins the caller's
 * links with cached display names and presence tags into JSON text. Links and names have their own
 * reader-writer locks, separate from the pair locks, and Load must fill the links before lists are
 * served.
 */
#include "social/Friends.h"

#include <algorithm>
#include <cstdio>

#include "engine/Log.h"

namespace server::social {

namespace {

// The one ordering of a player's links; searches and insertions must both use it, or the binary
// search misses entries.
bool Before(const std::string& other, const std::string& id) {
    return other < id;
}

// Text as a JSON string: quotes, backslashes and control characters escaped. The text is valid
// UTF-8: names only come from parsed JSON.
void AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

void AppendStrings(std::string& out, const std::vector<std::string>& texts) {
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i)
            out += ',';
        AppendString(out, texts[i]);
    }
    out += ']';
}

}  // namespace

// A title id of any other length than five is replaced by the fixed one, giving the prefix
// "title.CHKRS.".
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
    {
        std::unique_lock lock(mutex_);
        links_.clear();
    }
    for (auto& r : relations) {
        // The names are read once here, so that a list never waits for the database.
        Known(r.players[0]);
        Known(r.players[1]);
        Remember(r);
    }
}

// Different pairs can hash to the same mutex, so a thread must not take a second pair's lock while
// holding one. The pair has to be in PairOf order, or the same two players could get two different
// locks.
std::mutex& Friends::LockFor(const std::array<std::string, 2>& pair) {
    return pairLocks_[std::hash<std::string>{}(pair[0] + pair[1]) % pairLocks_.size()];
}

// Returns a copy, so the caller can use it after the lock is gone.
std::optional<FriendRelation> Friends::Find(const std::array<std::string, 2>& pair) const {
    std::shared_lock lock(mutex_);
    auto links = links_.find(pair[0]);
    if (links == links_.end())
        return std::nullopt;
    auto& sorted = links->second;
    auto at =
        std::lower_bound(sorted.begin(), sorted.end(), pair[1],
                         [](const Link& l, const std::string& id) { return Before(l.other, id); });
    if (at == sorted.end() || at->other != pair[1])
        return std::nullopt;
    return *at->relation;
}

// Both players' entries point to one immutable relation. A change swaps in a new object under the
// exclusive lock instead of editing the old one.
void Friends::Remember(const FriendRelation& relation) {
    auto shared = std::make_shared<const FriendRelation>(relation);
    std::unique_lock lock(mutex_);
    for (int side = 0; side < 2; ++side) {
        auto& sorted = links_[relation.players[side]];
        const auto& other = relation.players[1 - side];
        auto at = std::lower_bound(
            sorted.begin(), sorted.end(), other,
            [](const Link& l, const std::string& id) { return Before(l.other, id); });
        if (at != sorted.end() && at->other == other)
            at->relation = shared;
        else
            sorted.insert(at, Link{other, shared});
    }
}

void Friends::Forget(const std::array<std::string, 2>& pair) {
    std::unique_lock lock(mutex_);
    for (int side = 0; side < 2; ++side) {
        auto& sorted = links_[pair[side]];
        std::erase_if(sorted, [&](const Link& l) { return l.other == pair[1 - side]; });
    }
}

// Counts links in whatever state, open and declined requests included. With 199 links one more
// fits; at 200 the player is full.
bool Friends::Full(const std::string& player) const {
    std::shared_lock lock(mutex_);
    auto it = links_.find(player);
    return it != links_.end() && it->second.size() >= kMaxRelations;
}

int Friends::Act(FriendOp op, const std::string& caller, const std::string& target,
                 const std::string& ruleSet) {
    // Both names are also cached here, before a relation can appear in a list.
    if (caller == target || !Known(target) || !Known(caller))
        return 0;
    const auto pair = PairOf(caller, target);
    const FriendCall call{op, IndexIn(pair, caller), clock_(), ruleSet};
    auto change = ChangeStored(pair, [&](const std::optional<FriendRelation>& current) {
        // The limit applies to a new pair only: a request that replaces a declined one adds no
        // link. Full takes the links' lock itself, so this must run without that lock held.
        if (op == FriendOp::Add && !current && (Full(caller) || Full(target)))
            return Change{};
        return Decide(current, pair, call);
    });
    if (change.kind == Change::Kind::Refused)
        return 0;
    // A successful invitation reports 1 when sent and 2 when it accepted the other player's
    // waiting one.
    return op == FriendOp::Invite ? change.inviteResult : 1;
}

Change Friends::ChangeStored(const std::array<std::string, 2>& pair, const Decision& decide) {
    std::lock_guard lock(LockFor(pair));
    std::optional<FriendRelation> stored;
    Change change;
    // Decided on the pair as stored, under a lock that other servers sharing the store keep to
    // as well: two calls for one pair never both build on the same relation.
    store_.ChangeRelation(pair, [&](const std::optional<FriendRelation>& current) {
        // Kept for a refused change: memory then takes over what the store holds, or forgets the
        // pair if the store has none. A refusal thus still picks up changes made by another
        // server.
        stored = current;
        change = decide(current);
        using Kind = store::RelationWrite::Kind;
        if (change.kind == Change::Kind::Refused)
            return store::RelationWrite{};
        return store::RelationWrite{change.kind == Change::Kind::Save ? Kind::Save : Kind::Delete,
                                    change.relation};
    });
    // The store is written first: memory never shows a change the disk does not hold.
    if (change.kind == Change::Kind::Save)
        Remember(change.relation);
    else if (change.kind == Change::Kind::Delete || !stored)
        Forget(pair);
    else
        Remember(*stored);
    return change;
}

// True if the player has an account. A cached name, even an empty one, answers without the store;
// an unknown id is not cached and is looked up again at the next call.
bool Friends::Known(const std::string& player) {
    {
        std::shared_lock lock(namesMutex_);
        if (names_.count(player))
            return true;
    }
    // The shared lock must be released by now, because NameChanged takes the same mutex
    // exclusively.
    auto account = store_.FindAccount(store::AccountKey::PlayFabId, player);
    if (!account)
        return false;
    NameChanged(player, account->displayName);
    return true;
}

void Friends::Reload(const std::array<std::string, 2>& pair) {
    std::lock_guard lock(LockFor(pair));
    ReloadLocked(pair);
}

// Without the pair's lock, a relation read here could overwrite a newer one that ChangeStored has
// just remembered.
std::optional<FriendRelation> Friends::ReloadLocked(const std::array<std::string, 2>& pair) {
    auto relation = store_.FindRelation(pair);
    if (relation) {
        Known(pair[0]);
        Known(pair[1]);
        Remember(*relation);
    } else {
        Forget(pair);
    }
    return relation;
}

// Skips the cache, unlike Known, which would keep returning the old name. If the account is not
// found, the cached name stays.
void Friends::ReloadName(const std::string& player) {
    if (auto account = store_.FindAccount(store::AccountKey::PlayFabId, player))
        NameChanged(player, account->displayName);
}

// Escapes the name once, outside the lock, so lists can append it as it is. No name is stored as
// empty text without quotes, which AppendEntry tells apart from a quoted name.
void Friends::NameChanged(const std::string& player, const std::string& name) {
    std::string text;
    if (!name.empty())
        AppendString(text, name);
    std::unique_lock lock(namesMutex_);
    names_[player] = std::move(text);
}

// The caller must hold the names' lock and have checked that TagsFor gives this viewer tags, since
// the result is dereferenced unchecked.
void Friends::AppendEntry(std::string& out, const FriendRelation& r, int viewer,
                          store::UnixMs now) const {
    const std::string& id = r.players[1 - viewer];
    auto tags = TagsFor(r, viewer, now);
    auto name = names_.find(id);
    // Without a name both name fields are left out, not sent empty.
    const bool named = name != names_.end() && !name->second.empty();
    out += R"({"FriendPlayFabId":")" + id + '"';
    if (named)
        out += ",\"TitleDisplayName\":" + name->second;
    out += ",\"Tags\":";
    AppendStrings(out, *tags);
    out += R"(,"Profile":{"PlayerId":")" + id + '"';
    if (named)
        out += ",\"DisplayName\":" + name->second;
    out += ",\"Tags\":[";
    bool first = true;
    for (auto& tag : presence_.TagsOf(id)) {
        out += first ? "" : ",";
        // With the prefix "title.CHKRS." and a player last seen at 1000, the value is
        // "title.CHKRS.time_1000".
        out += R"({"TagValue":")" + tagPrefix_ + tag + "\"}";
        first = false;
    }
    out += "]}}";
}

std::string Friends::List(const std::string& caller) {
    const auto now = clock_();
    presence_.Seen(caller, now);
    std::string out = R"({"Friends":[)";
    // Both locks are held until the text is complete, as entries are read by reference. Code that
    // needs both should take them in this order.
    std::shared_lock lock(mutex_);
    std::shared_lock names(namesMutex_);
    auto links = links_.find(caller);
    if (links != links_.end()) {
        // A rough guess of 256 bytes per entry to avoid regrowing the text; longer entries still
        // fit.
        out.reserve(out.size() + links->second.size() * 256);
        bool first = true;
        for (auto& link : links->second) {
            const auto& r = *link.relation;
            const int viewer = IndexIn(r.players, caller);
            // A declined request is hidden from the player who declined it. The comma therefore
            // depends on entries written, not on the loop position.
            if (!TagsFor(r, viewer, now))
                continue;
            if (!first)
                out += ',';
            AppendEntry(out, r, viewer, now);
            first = false;
        }
    }
    out += "]}";
    return out;
}

// The order of the arguments matters: only the player whose invitation was accepted passes as
// inviter. The lifetime counts from the answer, not from the sending, and its last millisecond
// still permits.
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
    // The decision takes its relation by value so it can set the flag on a copy. A missing
    // relation or an invitation already used is refused, so a second call changes nothing.
    ChangeStored(PairOf(inviter, invitee), [](std::optional<FriendRelation> r) {
        if (!r || r->matchCreated)
            return Change{};
        r->matchCreated = true;
        return Change{Change::Kind::Save, *r, 0};
    });
}

}  // namespace server::social
