#pragma once

#include "match/Matches.h"
#include "social/Presence.h"
#include "title/CloudScript.h"

namespace server::title {

// "PrepareMatchSafe", "MatchAction", "MatchTimeout", "MatchLeave" and "GetMatchRecord", each
// acting for the caller. Each call but the record's is also the caller's sign of life in his
// match (or of its end) for his friends.
void RegisterMatchFunctions(CloudScript& scripts, match::Matches& matches,
                            social::Presence& presence, match::Clock clock);

// The caller's presence after a call about the match: in it while it runs.
void NoteMatchPresence(social::Presence& presence, const std::string& caller,
                       const match::Matches::Group& group, store::UnixMs now);

}  // namespace server::title
