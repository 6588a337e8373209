#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rules/RuleSet.h"
#include "social/Presence.h"
#include "social/Relation.h"
#include "store/Store.h"

namespace server::social {

using Clock = std::function<store::UnixMs()>;

// The friend relations of all players, served from memory and written through to the store.
// Every change goes through Act, for the caller towards one target; calls for one pair run one
// at a time. Safe from any thread.
class Friends {
  public:
    static constexpr std::size_t kMaxRelations = 200;  // per player

    // titleId: the presence tags' prefix names it when it has five characters.
    Friends(store::Store& store, Clock clock, const std::string& titleId);

    // Reads every relation from the store; before the first call.
    void Load();

    // The friend function's result: for InviteFriend 0, 1 or 2, else 0 or 1.
    int Act(FriendOp op, const std::string& caller, const std::string& target,
            const std::string& ruleSet = "");

    // The caller's friend list as the JSON text of GetFriendsList's data; the call is his
    // heartbeat. Written by hand: it is the server's most frequent call.
    std::string List(const std::string& caller);

    // A friend match inviter:invitee may be created now: the rule set of the accepted
    // invitation, or none. Created marks that invitation used.
    std::optional<rules::RuleSet> MatchPermit(const std::string& inviter,
                                              const std::string& invitee);
    void MatchCreated(const std::string& inviter, const std::string& invitee);

    void NameChanged(const std::string& player, const std::string& name);
    // Reads again what another server sharing the store changed: a pair, a display name.
    void Reload(const std::array<std::string, 2>& pair);
    void ReloadName(const std::string& player);
    Presence& Signs() { return presence_; }
    store::UnixMs Now() const { return clock_(); }

  private:
    // One of a player's relations, shared by the entries of both players.
    struct Link {
        std::string other;
        std::shared_ptr<const FriendRelation> relation;
    };
    using Links = std::vector<Link>;  // sorted by other

    std::optional<FriendRelation> Find(const std::array<std::string, 2>& pair) const;
    // Under the pair's lock: the pair as stored, remembered.
    std::optional<FriendRelation> ReloadLocked(const std::array<std::string, 2>& pair);
    void Remember(const FriendRelation& relation);
    void Forget(const std::array<std::string, 2>& pair);
    // Under the pair's lock: the change decided on the pair as stored, written, remembered.
    using Decision = std::function<Change(const std::optional<FriendRelation>& stored)>;
    Change ChangeStored(const std::array<std::string, 2>& pair, const Decision& decide);
    std::mutex& LockFor(const std::array<std::string, 2>& pair);
    bool Known(const std::string& player);
    bool Full(const std::string& player) const;
    void AppendEntry(std::string& out, const FriendRelation& relation, int viewer,
                     store::UnixMs now) const;

    store::Store& store_;
    Clock clock_;
    std::string tagPrefix_;
    Presence presence_;

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, Links> links_;  // by player

    // The display names as JSON text ("" without a name), by player.
    mutable std::shared_mutex namesMutex_;
    std::unordered_map<std::string, std::string> names_;

    std::array<std::mutex, 1024> pairLocks_;
};

}  // namespace server::social
