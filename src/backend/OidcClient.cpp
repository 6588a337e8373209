/*
 * Runs one OpenID Connect sign-in as a chain of callbacks: SignIn fetches the provider's
 * configuration, Discovered opens the loopback receiver and the browser, Redirected trades the
 * returned code for tokens, and Exchanged builds the result. The steps share a Flow held by
 * shared_ptr. Its done handler doubles as the sign that the sign-in still counts, and the
 * callbacks test it before they touch the client. Once a Flow exists, its outcomes go through
 * Finish, which frees the client for the next sign-in.
 */
#include "backend/OidcClient.h"

#include <nlohmann/json.hpp>

#include "backend/LoopbackReceiver.h"
#include "engine/net/WebEncoding.h"
#include "engine/platform/PlatformServices.h"

namespace backend {

using nlohmann::json;

// The data of one sign-in. Pending callbacks hold it too, so it can outlive the client; the
// destructor empties done, and a late answer then stops before it uses the dead client.
struct OidcClient::Flow {
    OidcProvider provider;
    Done done;
    // Three independent random texts: state ties the redirect to this sign-in, nonce ties the ID
    // token to it, and verifier ties the code to it. The browser sees just the SHA-256 of the
    // verifier; the verifier itself goes out with the code in the token request.
    std::string state, nonce, verifier;
    std::string tokenEndpoint;
    std::unique_ptr<LoopbackReceiver> receiver;
};

namespace {

// 32 bytes are 256 bits, which take 43 Base64 characters at 6 bits each, the shortest verifier
// PKCE accepts. Fewer bytes would break the exchange.
std::string RandomText() {
    return engine::Base64UrlEncode(engine::RandomBytes(32));
}

OidcResult Failure(std::string error) {
    OidcResult r;
    r.Error = std::move(error);
    return r;
}

// Parsing without exceptions gives a discarded value for bad text, and that is no object. Such a
// body, or an array or a number, becomes an empty object, so the callers' value() lookups fall
// back to their defaults.
json JsonObject(const engine::HttpResponse& response) {
    json body = json::parse(response.body, nullptr, false);
    return body.is_object() ? body : json::object();
}

// Builds URL-encoded pairs and leaves out those with an empty value: a=1, b empty and c=2 give
// "a=1&c=2". This is how a provider without a client secret gets no client_secret field at all.
// Names are written as they are; values are encoded.
std::string Form(std::initializer_list<std::pair<const char*, std::string>> fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (value.empty())
            continue;
        out += (out.empty() ? "" : "&") + std::string(name) + "=" + engine::PercentEncode(value);
    }
    return out;
}

}  // namespace

OidcClient::OidcClient(engine::HttpClient& http, BrowserStep browser, std::chrono::seconds wait)
    : http_(http), browser_(std::move(browser)), wait_(wait) {}

OidcClient::~OidcClient() {
    if (flow_)
        flow_->done = nullptr;
}

void OidcClient::SignIn(const OidcProvider& provider, Done done) {
    // These refusals call done before SignIn returns, while later outcomes arrive from callbacks.
    // done must not be empty, as an empty handler means an abandoned sign-in to the later steps.
    if (flow_ || provider.Issuer.empty() || provider.ClientId.empty()) {
        done(Failure(flow_ ? "a sign-in is running already" : "the provider is not set up"));
        return;
    }
    auto flow = std::make_shared<Flow>();
    flow->provider = provider;
    flow->done = std::move(done);
    flow->state = RandomText();
    flow->nonce = RandomText();
    flow->verifier = RandomText();
    // Set before the request goes out, so Busy() is true and a second SignIn is refused until
    // Finish clears it.
    flow_ = flow;
    engine::HttpRequest request;
    request.url = provider.Issuer + "/.well-known/openid-configuration";
    http_.Send(request, [this, flow](engine::HttpResponse response) {
        if (flow->done)
            Discovered(flow, response);
    });
}

void OidcClient::Discovered(const std::shared_ptr<Flow>& flow,
                            const engine::HttpResponse& response) {
    const json discovery = JsonObject(response);
    const std::string authorize = discovery.value("authorization_endpoint", "");
    flow->tokenEndpoint = discovery.value("token_endpoint", "");
    // The announced issuer must equal the configured one character for character; a trailing slash
    // on one side alone is a mismatch.
    if (response.status != 200 || discovery.value("issuer", "") != flow->provider.Issuer ||
        authorize.empty() || flow->tokenEndpoint.empty())
        return Finish(flow, Failure("the provider's configuration cannot be read"));
    // The receiver comes before the URL because the URL carries its redirect address. If it cannot
    // be built, the sign-in ends with the exception's text.
    try {
        flow->receiver = std::make_unique<LoopbackReceiver>(
            http_.CompletionDispatcher(),
            [this, flow](const LoopbackReceiver::Query& query) {
                if (flow->done)
                    Redirected(flow, query);
            },
            wait_);
    } catch (const std::exception& e) {
        return Finish(flow, Failure(e.what()));
    }
    // The authorization endpoint may have a query of its own; the fields then follow with "&"
    // instead of "?".
    const std::string url =
        authorize + (authorize.find('?') == std::string::npos ? "?" : "&") +
        Form({{"response_type", "code"},
              {"client_id", flow->provider.ClientId},
              {"redirect_uri", flow->receiver->RedirectUri()},
              {"scope", flow->provider.Scopes},
              {"state", flow->state},
              {"nonce", flow->nonce},
              {"code_challenge", engine::Base64UrlEncode(engine::Sha256(flow->verifier))},
              {"code_challenge_method", "S256"}});
    if (!browser_ || !browser_(url))
        Finish(flow, Failure("no browser could be opened"));
}

void OidcClient::Redirected(const std::shared_ptr<Flow>& flow,
                            const std::map<std::string, std::string>& query) {
    auto value = [&](const char* name) {
        auto it = query.find(name);
        return it == query.end() ? std::string() : it->second;
    };
    // Copied before the receiver goes away, because the token request must repeat the redirect URI
    // of the authorization request exactly.
    const std::string redirectUri = flow->receiver->RedirectUri();
    flow->receiver.reset();
    // An empty query counts as giving up. It has no state to compare, so this test must stay ahead
    // of the state check.
    if (query.empty() || value("error") == "access_denied") {
        OidcResult cancelled;
        cancelled.Cancelled = true;
        return Finish(flow, cancelled);
    }
    // A redirect of another sign-in (or a forged one) carries another state.
    if (value("state") != flow->state)
        return Finish(flow, Failure("the answer belongs to another sign-in"));
    // Provider errors other than access_denied end here, since they bring no code.
    if (value("code").empty())
        return Finish(flow, Failure("the provider refused: " + value("error")));
    engine::HttpRequest request;
    request.method = "POST";
    request.url = flow->tokenEndpoint;
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Accept", "application/json"}};
    request.body = Form({{"grant_type", "authorization_code"},
                         {"code", value("code")},
                         {"redirect_uri", redirectUri},
                         {"client_id", flow->provider.ClientId},
                         {"client_secret", flow->provider.ClientSecret},
                         {"code_verifier", flow->verifier}});
    http_.Send(request, [this, flow](engine::HttpResponse response) {
        if (flow->done)
            Exchanged(flow, response);
    });
}

void OidcClient::Exchanged(const std::shared_ptr<Flow>& flow,
                           const engine::HttpResponse& response) {
    const json answer = JsonObject(response);
    OidcResult result;
    // The raw answer is kept on failure too. The nonce is the one sent to the provider, handed on
    // so that the token's own can be compared with it.
    result.RawResult = response.body;
    result.IdToken = answer.value("id_token", "");
    result.Nonce = flow->nonce;
    // Status 400 with error "invalid_grant" ends the text in "invalid_grant"; without an error
    // string it ends in "HTTP 400". A 200 answer lacking an ID token fails as well.
    if (response.status != 200 || result.IdToken.empty())
        result.Error = "the code was not exchanged: " +
                       (answer.contains("error") && answer["error"].is_string()
                            ? answer["error"].get<std::string>()
                            : "HTTP " + std::to_string(response.status));
    Finish(flow, std::move(result));
}

void OidcClient::Finish(const std::shared_ptr<Flow>& flow, OidcResult result) {
    // The handler is called last, from a local copy, with the flow already cleared. It may
    // therefore start another sign-in at once, and no member is used after it. The explicit
    // nullptr is needed because a moved-from std::function need not be empty.
    Done done = std::move(flow->done);
    flow->done = nullptr;
    flow->receiver.reset();
    if (flow_ == flow)
        flow_.reset();
    if (done)
        done(std::move(result));
}

}  // namespace backend
