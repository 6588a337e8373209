#pragma once

#include "match/Matches.h"
#include "title/CloudScript.h"

namespace server::title {

// "PrepareMatchSafe", "MatchAction", "MatchTimeout" and "MatchLeave", each acting for the caller.
void RegisterMatchFunctions(CloudScript& scripts, match::Matches& matches);

}  // namespace server::title
