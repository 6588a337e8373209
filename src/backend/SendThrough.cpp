/*
 * Adapts an HttpClient to the HttpSend callable; the client is captured by reference and must
 * outlive it.
 */
#include "backend/HttpPlayFabApi.h"

namespace backend {

HttpSend SendThrough(engine::HttpClient& client) {
    return [&client](engine::HttpRequest request, engine::HttpClient::Completion done) {
        client.Send(std::move(request), std::move(done));
    };
}

}  // namespace backend
