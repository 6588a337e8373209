#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rules/RuleSet.h"
#include "social/FriendTypes.h"

// Reading the tags of a friend list entry. Tags come from the backend and may be malformed:
// every reader skips a tag it cannot read and never throws.
namespace social {

// The relation from the entry's tags in list order; the first deciding tag wins. A timed tag
// ("Invite_<ms>", "InviteWait_<ms>") decides only while it is at most `inviteAliveSeconds`
// old at `nowMs`.
FriendState ParseInfo(const std::vector<std::string>& tags, int64_t nowMs, int inviteAliveSeconds);

// Presence from the profile's tag values "title.<id>.time_<ms>" / "title.<id>.game_<ms>": the
// first readable tag of the asked kind counts while it is younger than `aliveSeconds`. Online
// reads "time_" and "game_"; in a match only "game_".
bool ParseOnlineState(const std::vector<std::string>& profileTags, bool inGame, int64_t nowMs,
                      int aliveSeconds);

// The rule set an invitation names among the tags; Brazilian when none does.
rules::RuleSet ParseRuleSet(const std::vector<std::string>& tags);

// A timestamp in milliseconds: 1 to 19 decimal digits and nothing else, or none.
std::optional<int64_t> ParseMillis(std::string_view digits);

}  // namespace social
