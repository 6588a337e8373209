#pragma once

#include <string>

#include "backend/AccountService.h"
#include "engine/Runtime.h"
#include "engine/ui/UiEvents.h"

namespace ui {

// The account service of the running game, or null where there is none (offline, tests).
inline backend::AccountService* Account() {
    return backend::AccountService::HasInstance() ? &backend::AccountService::Instance() : nullptr;
}

inline void SendUiEvent(const std::string& event) {
    engine::Runtime::Current().GetUiEvents().Send(event);
}

}  // namespace ui
