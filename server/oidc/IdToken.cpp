/*
 * Checks an ID token and returns the identity it names, or throws TokenRefused with the reason.
 * The token is split at its dots, the header selects the key, and the signature is verified before
 * the payload is even decoded; only then are the claims compared with what the caller expects.
 * Keep this order, since claims mean nothing until the signature holds.
 */
#include "oidc/IdToken.h"

#include <algorithm>
#include <string_view>

namespace server::oidc {

namespace {

using nlohmann::json;

constexpr std::size_t kLongestToken = 16 * 1024;

json DecodePart(std::string_view part, const char* what) {
    std::string text;
    try {
        text = Base64UrlDecode(part);
    } catch (const std::invalid_argument&) {
        throw TokenRefused(std::string("the token's ") + what + " is not base64url");
    }
    // With exceptions off, broken JSON gives a discarded value, which is no object and so is
    // refused below.
    json value = json::parse(text, nullptr, false);
    if (!value.is_object())
        throw TokenRefused(std::string("the token's ") + what + " is not a JSON object");
    return value;
}

// A missing claim and one of another type both read as empty, so callers must treat empty as
// absent.
std::string StringClaim(const json& claims, const char* name) {
    auto it = claims.find(name);
    return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::int64_t TimeClaim(const json& claims, const char* name) {
    auto it = claims.find(name);
    if (it == claims.end() || !it->is_number())
        throw TokenRefused(std::string("the token has no \"") + name + "\" time");
    return it->get<std::int64_t>();
}

// "aud" is one text or a list; with several audiences the party it was given to ("azp") must be
// this client too.
bool ForAudience(const json& claims, const std::string& audience) {
    auto aud = claims.find("aud");
    if (aud == claims.end())
        return false;
    if (aud->is_string())
        return *aud == audience;
    if (!aud->is_array() || std::find(aud->begin(), aud->end(), audience) == aud->end())
        return false;
    // For audience "a", the list ["a"] is enough, while ["a","b"] also needs "azp" to be "a".
    return aud->size() == 1 || StringClaim(claims, "azp") == audience;
}

void CheckClaims(const json& claims, const TokenExpectation& expected) {
    if (StringClaim(claims, "iss") != expected.issuer)
        throw TokenRefused("the token comes from another issuer");
    if (!ForAudience(claims, expected.audience))
        throw TokenRefused("the token is for another audience");
    // The leeway allows for clocks that differ. With 60, a token with "exp" 1000 is refused from
    // 1060 on, and one with "iat" 1000 is accepted from 940 on.
    if (TimeClaim(claims, "exp") + expected.leeway <= expected.now)
        throw TokenRefused("the token has expired");
    if (TimeClaim(claims, "iat") - expected.leeway > expected.now)
        throw TokenRefused("the token is issued in the future");
    // An empty expectation is refused first, because a token without a nonce reads as empty too
    // and would match it.
    if (expected.nonce.empty() || StringClaim(claims, "nonce") != expected.nonce)
        throw TokenRefused("the token's nonce is not the sign-in's");
    const std::string subject = StringClaim(claims, "sub");
    if (subject.empty() || subject.size() > 255)
        throw TokenRefused("the token names no subject");
}

}  // namespace

VerifiedIdentity VerifyIdToken(const std::string& token, const KeyLookup& keys,
                               const TokenExpectation& expected) {
    if (token.size() > kLongestToken)
        throw TokenRefused("the token is too long");
    const auto first = token.find('.');
    // Without a first dot the search is skipped, as npos + 1 would wrap to 0. Exactly two dots are
    // accepted.
    const auto second = first == std::string::npos ? first : token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos)
        throw TokenRefused("the token is not a signed JSON web token");
    const std::string_view view(token);
    const json header = DecodePart(view.substr(0, first), "header");
    // Only RS256: "none" and the shared-secret algorithms would let anyone sign.
    if (StringClaim(header, "alg") != "RS256")
        throw TokenRefused("the token is not signed with RS256");
    // A header without "kid" asks for the empty id; the lookup decides whether it has a key for
    // that.
    Key key = keys(StringClaim(header, "kid"));
    if (!key)
        throw TokenRefused("the token is signed with an unknown key");
    std::string signature;
    try {
        signature = Base64UrlDecode(view.substr(second + 1));
    } catch (const std::invalid_argument&) {
        throw TokenRefused("the token's signature is not base64url");
    }
    // The signature covers the encoded text of header and payload with the dot between them: for
    // "h.p.s" that is "h.p", not the decoded JSON.
    if (!VerifyRs256(key.get(), view.substr(0, second), signature))
        throw TokenRefused("the token's signature is wrong");
    const json claims = DecodePart(view.substr(first + 1, second - first - 1), "payload");
    CheckClaims(claims, expected);
    // The subject is never empty here, but name and email are when the token lacks them.
    return {StringClaim(claims, "sub"), StringClaim(claims, "name"), StringClaim(claims, "email")};
}

}  // namespace server::oidc
