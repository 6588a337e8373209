/*
 * Finds the session behind a request's token, looked up by its hash, and extends it while in use.
 */
#include "http/Authenticator.h"

#include "http/Security.h"

#include <algorithm>

namespace server::http {

std::optional<store::Session> Authenticator::Check(const Request& request, bool acceptEntityToken) {
    const std::string* token = &request.Header("x-authorization");
    if (token->empty() && acceptEntityToken)
        token = &request.Header("x-entitytoken");
    if (token->empty() || token->size() > 256)
        return std::nullopt;
    auto hash = HashToken(*token);
    auto now = Now();
    auto session = store_.FindSession(hash, now);
    // True once less than 23 of the 24 hours remain, so an extension is followed by an hour
    // without store writes. When expires has reached ends, nothing is left to extend.
    if (session && session->expires - now < kSessionSeconds - 3600 &&
        session->expires < session->ends) {
        session->expires = std::min(now + kSessionSeconds, session->ends);
        store_.ExtendSession(hash, session->expires);
    }
    return session;
}

}  // namespace server::http
