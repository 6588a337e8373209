#pragma once

#include <optional>
#include <string>

#include "http/Message.h"
#include "http/RateLimiter.h"
#include "store/Store.h"

namespace server::http {

// Who a request comes from, for both APIs: the title login's ticket names the caller.
class Authenticator {
  public:
    static constexpr store::UnixTime kSessionSeconds = 24 * 3600;
    // However much it is used, a session ends this long after its login.
    static constexpr store::UnixTime kSessionLifetime = 7 * 24 * 3600;

    Authenticator(store::Store& store, double callsPerSecond)
        : store_(store), calls_(callsPerSecond, callsPerSecond * 2) {}

    // The caller's session from X-Authorization (or X-EntityToken, only where the caller says
    // the entity operations take it); none when missing, unknown or expired. A session in use
    // is kept alive for another day, refreshed at most hourly, up to the session's end.
    std::optional<store::Session> Check(const Request& request, bool acceptEntityToken = false);

    // False when the session has used up its call rate.
    bool AllowCall(const store::Session& session) { return calls_.Allow(session.playFabId); }

  private:
    store::Store& store_;
    RateLimiter calls_;
};

}  // namespace server::http
