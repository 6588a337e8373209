/*
 * Serves a sign-in by authorization code in three requests that must come in order. Authorize
 * checks the client's parameters and stores them under a request id written into the login page;
 * Choose takes that entry, adds the chosen identity and stores it again under a code; Token takes
 * the code and answers with a signed ID token. Both maps hold the same Pending record and share
 * one mutex, and an entry is removed when it is used, so a request id or a code works once.
 * Waiting sign-ins live in memory and are lost on a restart, while the signing key is kept on
 * disk.
 */
#include "oidc/DevIdentityProvider.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/Log.h"
#include "engine/platform/PlatformServices.h"
#include "http/Security.h"
#include "http/Transport.h"

namespace server::oidc {

namespace {

using nlohmann::json;

// Time limits in seconds: from the login page to the choice, from the choice to the token request,
// and the life of the ID token.
constexpr std::int64_t kRequestSeconds = 600;
constexpr std::int64_t kCodeSeconds = 60;
constexpr std::int64_t kTokenSeconds = 3600;
// Counted for each map by itself: 1000 open requests do not keep codes from being stored.
constexpr std::size_t kMostWaiting = 1000;
const char* const kTestIdentities[] = {"alice", "bob", "carol", "dave"};

// A file that cannot be opened gives an empty text here, not an error.
std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Written with O_EXCL and mode 0600, so the key is never readable by others, not even briefly.
void WriteSecretFile(const std::filesystem::path& file, const std::string& text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create " + file.string());
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Some file systems report a failed write only at close, so its result counts too.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed)
        throw std::runtime_error("cannot write " + file.string());
}

Key LoadOrCreateKey(const std::filesystem::path& dataDir) {
    const auto file = dataDir / DevIdentityProvider::kKeyFile;
    std::error_code ec;
    // An error while looking reads as "no file"; O_EXCL in WriteSecretFile then still keeps an
    // existing key from being overwritten.
    if (std::filesystem::exists(file, ec))
        return PrivateKeyFromPem(ReadFile(file));
    // A failure here is not reported at once: without the directory, WriteSecretFile cannot create
    // the file and throws.
    std::filesystem::create_directories(dataDir, ec);
    Key key = NewRsaKey();
    WriteSecretFile(file, PrivateKeyPem(key.get()));
    engine::Log::Info("[Server] Development identity provider key created");
    return key;
}

http::Response Error(unsigned status, const std::string& error, const std::string& text) {
    return http::Response::Json(status, json{{"error", error}, {"error_description", text}}.dump());
}

std::string Param(const std::map<std::string, std::string>& params, const std::string& name) {
    auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

bool ValidIdentity(const std::string& name) {
    // The cast is needed because isalnum is undefined for negative char values, which bytes above
    // 127 can be.
    return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

// Native apps get their answer on a loopback port of their own (RFC 8252).
bool LoopbackRedirect(const std::string& uri) {
    // A "#" is refused because Choose appends the code at the end of the address, where it would
    // fall into the fragment and never reach the application's port.
    return uri.rfind("http://127.0.0.1:", 0) == 0 && uri.find('#') == std::string::npos &&
           uri.size() <= 256;
}

std::string LoginPage(const std::string& requestId) {
    std::string page =
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Development sign-in</title>"
        "</head><body><h1>Development sign-in</h1><p>Choose the test identity to sign in "
        "as. This provider is for development only.</p><ul>";
    for (auto* name : kTestIdentities)
        page += std::string("<li><a href=\"") + DevIdentityProvider::kPrefix +
                "/choose?request=" + requestId + "&amp;identity=" + name + "\">" + name +
                "</a></li>";
    page += std::string("</ul><form method=\"get\" action=\"") + DevIdentityProvider::kPrefix +
            "/choose\"><input type=\"hidden\" name=\"request\" value=\"" + requestId +
            "\"><label>Other identity (letters, digits, _): <input name=\"identity\" "
            "maxlength=\"32\"></label> <button type=\"submit\">Sign in</button></form>"
            "</body></html>";
    return page;
}

}  // namespace

DevIdentityProvider::DevIdentityProvider(const std::filesystem::path& dataDir,
                                         std::vector<std::string> clientIds)
    : key_(LoadOrCreateKey(dataDir)), clientIds_(std::move(clientIds)) {
    // The key id is derived from the public modulus "n", so it goes with the key and not with the
    // run. It is not known yet at this point, hence the empty id. key_ is declared before
    // clientIds_ and is ready when this body runs.
    const json jwk = PublicJwk(key_.get(), "");
    kid_ = "dev-" + http::HashToken(jwk.value("n", "")).substr(0, 16);
}

// Null for an id other than the current one; there is a single key and no rotation.
Key DevIdentityProvider::Find(const std::string& kid) const {
    return kid == kid_ ? key_ : nullptr;
}

http::Response DevIdentityProvider::Handle(const http::Request& request) {
    // The path must start with kPrefix, which is cut off unchecked: "/dev-idp/jwks" becomes
    // "/jwks". A path shorter than the prefix would make substr throw.
    const std::string path = request.path.substr(std::string(kPrefix).size());
    if (path == "/.well-known/openid-configuration" && request.method == "GET")
        return Discovery();
    if (path == "/jwks" && request.method == "GET")
        return http::Response::Json(200, json{{"keys", {PublicJwk(key_.get(), kid_)}}}.dump());
    if (path == "/authorize" && request.method == "GET")
        return Authorize(request);
    if (path == "/choose" && request.method == "GET")
        return Choose(request);
    if (path == "/token" && request.method == "POST")
        return Token(request);
    return Error(404, "not_found", "no such endpoint");
}

http::Response DevIdentityProvider::Discovery() const {
    return http::Response::Json(
        200, json{{"issuer", issuer_},
                  {"authorization_endpoint", issuer_ + "/authorize"},
                  {"token_endpoint", issuer_ + "/token"},
                  {"jwks_uri", issuer_ + "/jwks"},
                  {"response_types_supported", {"code"}},
                  {"subject_types_supported", {"public"}},
                  {"id_token_signing_alg_values_supported", {"RS256"}},
                  {"code_challenge_methods_supported", {"S256"}},
                  {"scopes_supported", {"openid", "profile", "email", "public_profile"}}}
                 .dump());
}

// Takes mutex_ itself, so a caller must not hold it, and expects pending.expires to be set
// already: an entry left at 0 would be dropped by the next call for the same map.
bool DevIdentityProvider::Remember(std::map<std::string, Pending>& into, Pending pending,
                                   std::string& id) {
    const auto now = http::Now();
    std::lock_guard lock(mutex_);
    // Expired entries go first so that they don't count towards the limit. This is also the only
    // place where abandoned sign-ins are cleaned up.
    std::erase_if(into, [now](const auto& entry) { return entry.second.expires <= now; });
    if (into.size() >= kMostWaiting)
        return false;
    id = http::NewToken();
    into[id] = std::move(pending);
    return true;
}

http::Response DevIdentityProvider::Authorize(const http::Request& request) {
    const auto& q = request.query;
    // The order follows the fields of Pending; the subject stays empty until Choose, and the
    // expiry is set once the checks have passed.
    Pending pending{Param(q, "client_id"),
                    Param(q, "redirect_uri"),
                    Param(q, "state"),
                    Param(q, "nonce"),
                    Param(q, "code_challenge"),
                    "",
                    0};
    if (Param(q, "response_type") != "code")
        return Error(400, "unsupported_response_type", "only the code flow is served");
    if (std::find(clientIds_.begin(), clientIds_.end(), pending.clientId) == clientIds_.end())
        return Error(400, "unauthorized_client", "unknown client_id");
    if (!LoopbackRedirect(pending.redirectUri))
        return Error(400, "invalid_request", "redirect_uri must be http://127.0.0.1:PORT/...");
    // A SHA-256 hash has 32 bytes, which are 43 characters in base64url without padding, so
    // another length can never match in Token.
    if (Param(q, "code_challenge_method") != "S256" || pending.challenge.size() != 43)
        return Error(400, "invalid_request", "PKCE with S256 is required");
    if (pending.nonce.empty() || pending.nonce.size() > 128 || pending.state.size() > 256)
        return Error(400, "invalid_request", "nonce is required");
    pending.expires = http::Now() + kRequestSeconds;
    std::string id;
    if (!Remember(requests_, std::move(pending), id))
        return Error(503, "temporarily_unavailable", "too many sign-ins waiting");
    http::Response page = http::Response::Json(200, LoginPage(id));
    page.contentType = "text/html; charset=utf-8";
    return page;
}

http::Response DevIdentityProvider::Choose(const http::Request& request) {
    const std::string identity = Param(request.query, "identity");
    // Checked before the request is taken, so after a mistyped name the same login page can still
    // be used.
    if (!ValidIdentity(identity))
        return Error(400, "invalid_request", "the identity must be 1 to 32 letters, digits or _");
    Pending pending;
    {
        // The lock covers only finding and removing the entry and ends before Remember, which
        // locks the same mutex. Of two choices for one request, the second finds nothing.
        std::lock_guard lock(mutex_);
        auto it = requests_.find(Param(request.query, "request"));
        if (it == requests_.end() || it->second.expires <= http::Now())
            return Error(400, "invalid_request", "the sign-in has expired; start it again");
        pending = std::move(it->second);
        requests_.erase(it);
    }
    pending.subject = identity;
    pending.expires = http::Now() + kCodeSeconds;
    // Copied now because pending is moved away by the next call.
    const std::string redirect = pending.redirectUri, state = pending.state;
    std::string code;
    // The request is already used up here, so after this refusal the sign-in has to start again
    // from Authorize.
    if (!Remember(codes_, std::move(pending), code))
        return Error(503, "temporarily_unavailable", "too many sign-ins waiting");
    http::Response response = Error(302, "redirect", "back to the application");
    // The code joins a query that may already be there: "/cb" gets "?code=", "/cb?x=1" gets
    // "&code=". The state is the client's own text and must be encoded again to come back
    // unchanged.
    response.headers.emplace_back("Location",
                                  redirect + (redirect.find('?') == std::string::npos ? "?" : "&") +
                                      "code=" + code + "&state=" + engine::PercentEncode(state));
    return response;
}

http::Response DevIdentityProvider::Token(const http::Request& request) {
    std::string ignored;
    std::map<std::string, std::string> form;
    // The form body has the syntax of a query, so it is put behind "/?" and read by the parser for
    // request targets.
    if (!http::ParseTarget("/?" + request.body, ignored, form))
        return Error(400, "invalid_request", "the body is not a form");
    if (Param(form, "grant_type") != "authorization_code")
        return Error(400, "unsupported_grant_type", "only authorization_code is served");
    Pending pending;
    {
        std::lock_guard lock(mutex_);
        auto it = codes_.find(Param(form, "code"));
        if (it == codes_.end())
            return Error(400, "invalid_grant", "unknown or used code");
        pending = std::move(it->second);
        codes_.erase(it);  // a code is good once, also when the rest is wrong
    }
    // Client and redirect address must repeat what Authorize was given, character by character.
    if (pending.expires <= http::Now() || pending.clientId != Param(form, "client_id") ||
        pending.redirectUri != Param(form, "redirect_uri"))
        return Error(400, "invalid_grant", "the code is expired or was given to another client");
    // The client sent only the hash at the start and shows the verifier now, which proves that the
    // same client began the sign-in.
    if (Base64UrlEncode(Sha256(Param(form, "code_verifier"))) != pending.challenge)
        return Error(400, "invalid_grant", "the code verifier does not match");
    const auto now = http::Now();
    // The identity serves as both subject and name. The nonce goes back as received, so that the
    // client can tie the token to its own sign-in.
    const json claims = {{"iss", issuer_},
                         {"aud", pending.clientId},
                         {"sub", pending.subject},
                         {"name", pending.subject},
                         {"nonce", pending.nonce},
                         {"iat", now},
                         {"exp", now + kTokenSeconds}};
    // The access token is a random text that is not stored, and no endpoint here accepts it.
    return http::Response::Json(200, json{{"access_token", http::NewToken()},
                                          {"token_type", "Bearer"},
                                          {"expires_in", kTokenSeconds},
                                          {"id_token", SignToken(key_.get(), kid_, claims)}}
                                         .dump());
}

}  // namespace server::oidc
