#pragma once

#include <optional>
#include <string>

#include "match/Clock.h"
#include "rules/RuleSet.h"
#include "store/Store.h"

namespace server::match {

// The queues of quick matches: a ticket waits until another player's ticket of the same queue
// comes, or until it gives up.
class Matchmaker {
  public:
    Matchmaker(store::Store& store, Clock clock) : store_(store), clock_(std::move(clock)) {}

    // The rule set a queue plays, none for an unknown queue.
    static std::optional<rules::RuleSet> QueueRuleSet(const std::string& queue);

    // A new ticket of the player; his earlier waiting tickets are canceled.
    store::Ticket Create(const std::string& playFabId, const std::string& queue, int giveUpSeconds);

    enum class Access { Ok, Unknown, NotOwner };
    struct View {
        Access access = Access::Unknown;
        store::Ticket ticket;  // as its owner sees it now
    };
    View Get(const std::string& playFabId, const std::string& id, const std::string& queue);

    enum class CancelResult { Canceled, AlreadyMatched, Unknown, NotOwner };
    CancelResult Cancel(const std::string& playFabId, const std::string& id,
                        const std::string& queue);

  private:
    store::Store& store_;
    Clock clock_;
};

}  // namespace server::match
