#pragma once

#include <string>

#include "engine/Event.h"

namespace progression {

// What the progression services need of the backend login: whether one is active, its player
// id and display name, and the login event (true on success).
class PlayerAccount {
  public:
    virtual ~PlayerAccount() = default;
    virtual bool IsLoggedIn() const = 0;
    // Empty without a login.
    virtual std::string PlayerId() const = 0;
    virtual std::string DisplayName() const = 0;
    virtual engine::Event<bool>& OnLogin() = 0;
};

class FirebaseConnector;

// Whether a write may go out: the database is ready and a player is logged in. Logs "Not
// initialized" or "You are not loggin" when not.
bool ReadyToWrite(const FirebaseConnector& connector, const PlayerAccount& account);

}  // namespace progression
