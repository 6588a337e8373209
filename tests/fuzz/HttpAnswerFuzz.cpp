// The client's reading of the title service's answers: the first byte picks the HTTP status,
// the second the operation, the rest is the body.
#include "ParserFuzz.h"
#include "backend/HttpPlayFabApi.h"
#include "engine/Log.h"

namespace {

using namespace backend;

template <typename R>
ResultHandler<R> Ignore() {
    // Results are dropped, as errors are in Ask: an input counts as handled once the answer has
    // been decoded without a crash.
    return [](std::shared_ptr<R>) {};
}

void Ask(HttpPlayFabApi& api, std::uint8_t which) {
    ErrorHandler failed = [](const PlayFabError&) {};
    // Bytes that differ by a multiple of 7 pick the same operation: 13 % 7 is 6, which falls to
    // the default, GetFriendsList.
    switch (which % 7) {
        case 0:
            return api.LoginWithPlayFab({}, Ignore<LoginResult>(), failed);
        case 1:
            return api.GetAccountInfo({}, Ignore<GetAccountInfoResult>(), failed);
        case 2:
            return api.GetSharedGroupData({}, Ignore<GetSharedGroupDataResult>(), failed);
        case 3:
            return api.GetObjects({}, Ignore<GetObjectsResult>(), failed);
        case 4:
            return api.ExecuteCloudScript({}, Ignore<ExecuteCloudScriptResult>(), failed);
        case 5:
            return api.GetMatchmakingTicket({}, Ignore<GetMatchmakingTicketResult>(), failed);
        default:
            return api.GetFriendsList({}, Ignore<GetFriendsListResult>(), failed);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (engine::Log::SetLevel(engine::LogLevel::Error), true);
    (void)quiet;
    // Two bytes steer the call, so an input of exactly two bytes is still run, with an empty body.
    if (size < 2)
        return 0;
    engine::HttpResponse answer;
    // Bytes below 200 all give status 200, so most inputs reach the decoding of a success; 200 to
    // 255 give 400 to 455, for example 204 gives 404.
    answer.status = data[0] < 200 ? 200 : data[0] + 200;
    answer.body = std::string(AsText(data + 2, size - 2));
    HttpPlayFabApi api(
        {"http://127.0.0.1:1", "FUZZ"},
        [&](engine::HttpRequest, engine::HttpClient::Completion done) { done(answer); });
    Ask(api, data[1]);
    return 0;
}
