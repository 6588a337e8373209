/*
 * Guards outgoing writes by testing the database first and the login second, so when both are
 * absent just the "Not initialized" warning is logged.
 */
#include "progression/PlayerAccount.h"

#include "engine/Log.h"
#include "progression/FirebaseConnector.h"

namespace progression {

bool ReadyToWrite(const FirebaseConnector& connector, const PlayerAccount& account) {
    if (!connector.IsInited()) {
        engine::Log::Warning("Not initialized");
        return false;
    }
    if (!account.IsLoggedIn()) {
        engine::Log::Warning("You are not loggin");
        return false;
    }
    return true;
}

}  // namespace progression
