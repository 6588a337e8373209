/*
 * Stands in for the browser during a sign-in. The returned step loads the login page, finds the
 * request id in it and opens the link that picks the identity, or the refusal redirect when the
 * identity is empty. It yields true only if that last request ends with status 200.
 */
#include "backend/DevProviderBrowser.h"

#include <regex>

#include "backend/LoopbackReceiver.h"
#include "engine/platform/PlatformServices.h"

namespace backend {

namespace {

engine::HttpResponse Get(const std::string& url) {
    engine::HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(5000);
    return engine::HttpClient::SendBlocking(request);
}

}  // namespace

OidcClient::BrowserStep DevProviderBrowser(std::string identity) {
    return [identity](const std::string& url) {
        const auto page = Get(url);
        std::smatch request;
        // Group 1 is the path and group 2 the request id, exactly 64 lowercase hex digits at
        // least.
        if (page.status != 200 ||
            !std::regex_search(page.body, request,
                               std::regex("(/dev-idp/choose)\\?request=([0-9a-f]{64})")))
            return false;
        LoopbackReceiver::Query query;
        LoopbackReceiver::ParseQuery(url.substr(url.find('?') + 1), query);
        // Scheme, host and port, needed because only the path is taken from the page.
        const std::string origin = url.substr(0, url.find("/dev-idp/"));
        const std::string next = identity.empty()
                                     ? query["redirect_uri"] + "?error=access_denied&state=" +
                                           engine::PercentEncode(query["state"])
                                     : origin + request[1].str() + "?request=" + request[2].str() +
                                           "&identity=" + engine::PercentEncode(identity);
        return Get(next).status == 200;  // the redirect ends at the game's loopback page
    };
}

}  // namespace backend
