#pragma once

#include <filesystem>
#include <optional>

#include "session/SessionTypes.h"

namespace session {

// The saved game as the match controller sees it: the file's place, the record last read, and
// whether the running match was resumed from it.
struct SaveSlot {
    std::filesystem::path path;
    std::optional<SaveStore> LastGame;
    bool gameLoaded = false;
};

}  // namespace session
