#pragma once

#include <memory>

#include "session/SessionServices.h"

namespace app {

// The presentation's board view, popups and sound as the session asks for them.
std::unique_ptr<session::BoardViewPort> MakeBoardViewPort();
std::unique_ptr<session::MatchPopups> MakeMatchPopups();
std::unique_ptr<session::SoundService> MakeSoundService();

}  // namespace app
