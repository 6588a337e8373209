/*
 * Passes the rules engine's sends on to PlayNetService and turns an exception thrown there, such
 * as the one for missing match data, into a log entry.
 */
#include "online/OnlineMatchLink.h"

#include <exception>

#include "engine/Log.h"

namespace online {
namespace {

// The send is tried once; the caller gets no sign of failure.
template <typename F>
void Guarded(const char* what, F send) {
    try {
        send();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("[PlayNetService] ") + what + " refused: " + e.what());
    }
}

}  // namespace

void OnlineMatchLink::SendAction(const std::string& targetLine, const std::string& sourceLine,
                                 bool turnEnd) {
    Guarded("SendAction", [&] { net_.SendAction(targetLine, sourceLine, turnEnd); });
}

void OnlineMatchLink::SendLeave(bool gameEnded) {
    Guarded("SendLeave", [&] { net_.SendLeave(gameEnded); });
}

}  // namespace online
