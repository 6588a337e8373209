/*
 * Sends typed title-service requests as JSON POSTs and turns each reply into a typed result or a
 * PlayFabError. A public method names its endpoint and serializes its request; Call or Login wraps
 * the caller's handlers, and Post adds the headers, hands the request to send_ and sorts the
 * reply. The calls share context_: a successful login fills it, and later calls take their session
 * ticket from it, so a login or SetAuthenticationContext has to come before calls that need a
 * session. Results arrive through the handlers, from within the completion given to send_.
 */
#include "backend/HttpPlayFabApi.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace backend {

using nlohmann::json;

namespace {

// Used where the reply gave no usable error fields. The name is derived from the code, so the two
// agree; HttpStatus and ErrorDetails keep their defaults.
PlayFabError MakeError(const std::string& endpoint, PlayFabErrorCode code, int httpCode,
                       std::string message) {
    PlayFabError error;
    error.ApiEndpoint = endpoint;
    error.Error = code;
    error.ErrorName = std::string(ErrorCodeName(code));
    error.HttpCode = httpCode;
    error.ErrorMessage = std::move(message);
    return error;
}

// A reply that is not the service's JSON: gateways and overload answer like this, so those
// are worth another try; anything else is not.
PlayFabError UnreadableReply(const std::string& endpoint, int status) {
    // This stays for statuses such as 404, and also for a 200 whose body is not a JSON object.
    PlayFabErrorCode code = PlayFabErrorCode::UnknownError;
    if (status == 429) {
        code = PlayFabErrorCode::APIClientRequestRateLimitExceeded;
    } else if (status >= 500) {
        // For example, a 503 with an HTML page ends here and keeps 503 as its HttpCode.
        code = PlayFabErrorCode::DownstreamServiceUnavailable;
    }
    return MakeError(
        endpoint, code, status,
        "Unreadable reply from the title service (HTTP " + std::to_string(status) + ")");
}

// Reads a member that may be absent. A missing name and a value of the wrong JSON type both give
// nullopt instead of an exception, so callers pick their fallback with value_or. Any T other than
// int is checked as a string, so another type needs its own branch.
template <typename T>
std::optional<T> Field(const json& body, const char* name) {
    auto it = body.find(name);
    if (it == body.end())
        return std::nullopt;
    if constexpr (std::is_same_v<T, int>) {
        // Numbers written with a fraction do not count: 400 passes, 400.0 gives nullopt.
        if (!it->is_number_integer())
            return std::nullopt;
    } else {
        if (!it->is_string())
            return std::nullopt;
    }
    // The type was checked above, so get does not throw for a mismatch.
    return it->get<T>();
}

// Reads the service's error fields, each with its own fallback, so a partly filled reply still
// gives a usable error. A 500 with the body {} becomes UnknownError with that code's name,
// HttpCode 500 and an empty message.
PlayFabError ServiceError(const std::string& endpoint, const json& body, int status) {
    PlayFabError error;
    error.ApiEndpoint = endpoint;
    // The number is cast without a lookup, so a code that has no enumerator still reaches the
    // caller as its number.
    error.Error = static_cast<PlayFabErrorCode>(
        Field<int>(body, "errorCode").value_or(static_cast<int>(PlayFabErrorCode::UnknownError)));
    // Needs error.Error to be set already: when the reply has no name, it is derived from the
    // code.
    error.ErrorName =
        Field<std::string>(body, "error").value_or(std::string(ErrorCodeName(error.Error)));
    // The code in the body wins over the status of the HTTP response; the latter only fills in
    // when the body has none.
    error.HttpCode = Field<int>(body, "code").value_or(status);
    error.HttpStatus = Field<std::string>(body, "status").value_or("");
    error.ErrorMessage = Field<std::string>(body, "errorMessage").value_or("");
    // Without this member ErrorDetails keeps its default.
    if (auto it = body.find("errorDetails"); it != body.end())
        error.ErrorDetails = *it;
    return error;
}

}  // namespace

HttpPlayFabApi::HttpPlayFabApi(PlayFabSettings settings, HttpSend send)
    : settings_(std::move(settings)), send_(std::move(send)) {
    // Endpoints begin with a slash, so a server URL ending in "host//" is cut to "host" and the
    // joined URL gets a single one. The empty test comes first because back() on an empty string
    // is undefined, which a URL made only of slashes would reach.
    while (!settings_.ServerUrl.empty() && settings_.ServerUrl.back() == '/') {
        settings_.ServerUrl.pop_back();
    }
}

// Builds the whole request before sending, so a later change of session or command does not affect
// it. The reply is then sorted in a fixed order: no answer, not a JSON object, an error, data.
void HttpPlayFabApi::Post(const std::string& endpoint, json body, Auth auth, RawHandler onData,
                          ErrorHandler onError) {
    engine::HttpRequest request;
    request.method = "POST";
    request.url = settings_.ServerUrl + endpoint;
    request.timeout = settings_.Timeout;
    request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    // A ticket call made while nobody is logged in is still sent, but with neither the session
    // header nor a request id.
    if (auth == Auth::Ticket && context_.IsClientLoggedIn()) {
        request.headers.emplace_back("X-Authorization", context_.SessionTicket);
        // The count rises only for calls that really carry the header, and before it is used, so
        // the ids of a command run from 1 without gaps.
        if (!commandId_.empty())
            request.headers.emplace_back("X-Request-Id",
                                         commandId_ + "." + std::to_string(++commandCalls_));
    }
    // The strings in the body must be valid UTF-8: dump throws on others, before anything is sent.
    request.body = body.dump();
    // The completion owns copies of the endpoint and the handlers, because the caller's arguments
    // may be gone when the reply comes.
    send_(std::move(request), [endpoint, onData = std::move(onData),
                               onError = std::move(onError)](engine::HttpResponse response) {
        if (!response.Answered()) {
            // HttpCode 0 marks that no HTTP status was received at all.
            onError(MakeError(endpoint, PlayFabErrorCode::DownstreamServiceUnavailable, 0,
                              "No answer from the title service: " + response.error));
            return;
        }
        // With exceptions turned off, text that does not parse gives a discarded value. That is
        // not an object either, so the next test covers broken text, an empty body, arrays and
        // plain values alike.
        json reply = json::parse(response.body, nullptr, false);
        if (!reply.is_object()) {
            onError(UnreadableReply(endpoint, response.status));
            return;
        }
        // An errorCode makes the reply a failure even with status 200, and a status outside 200 to
        // 299 does so even without an errorCode.
        if (reply.contains("errorCode") || response.status < 200 || response.status >= 300) {
            onError(ServiceError(endpoint, reply, response.status));
            return;
        }
        static const json empty = json::object();
        auto data = reply.find("data");
        // Missing and null data both reach the handler as an empty object. The reference otherwise
        // points into reply, which ends with this completion, so a handler must copy whatever it
        // keeps.
        onData(data == reply.end() || data->is_null() ? empty : *data);
    });
}

// Sends a call with the session ticket and reads the reply's data into an R. R follows from the
// type of onResult and selects the FromJson overload, so a new result type needs one.
template <typename R>
void HttpPlayFabApi::Call(const std::string& endpoint, json body, ResultHandler<R> onResult,
                          ErrorHandler onError) {
    // A write sent again whose first run was applied but whose answer was lost: for a call that
    // answers nothing that is plainly done.
    if constexpr (std::is_same_v<R, EmptyResult>)
        onError = [onResult, onError = std::move(onError)](PlayFabError error) {
            // onResult was copied into this wrapper, not moved, since the normal path below needs
            // it too. For other result types this error goes to the caller, because the data of
            // the lost answer cannot be made up.
            if (error.Error == PlayFabErrorCode::RequestAlreadyApplied)
                onResult(std::make_shared<R>());
            else
                onError(std::move(error));
        };
    // onError serves two paths, data that cannot be read and failures found by Post. It is copied
    // for both: the order in which arguments are evaluated is unspecified, so moving it into one
    // could leave the other empty.
    Post(
        endpoint, std::move(body), Auth::Ticket,
        [endpoint, onResult = std::move(onResult), onError](const json& data) {
            auto result = std::make_shared<R>();
            // Only the reading is inside the try, so an exception thrown by onResult is not
            // reported as a malformed reply.
            try {
                FromJson(data, *result);
            } catch (const json::exception& ex) {
                // Post does not pass the status on to its data handler, so 200 stands here for any
                // successful status.
                onError(MakeError(endpoint, PlayFabErrorCode::UnknownError, 200,
                                  std::string("Malformed reply: ") + ex.what()));
                return;
            }
            onResult(std::move(result));
        },
        onError);
}

// Works like Call but sends no ticket and stores the new session. A failed login or a malformed
// reply leaves the previous context_ as it was. The completion uses this object, so it must still
// exist when the reply arrives.
void HttpPlayFabApi::Login(const std::string& endpoint, json body,
                           ResultHandler<LoginResult> onResult, ErrorHandler onError) {
    // An empty title id adds no field to the body.
    if (!settings_.TitleId.empty())
        body["TitleId"] = settings_.TitleId;
    Post(
        endpoint, std::move(body), Auth::None,
        [this, endpoint, onResult = std::move(onResult), onError](const json& data) {
            auto result = std::make_shared<LoginResult>();
            try {
                FromJson(data, *result);
            } catch (const json::exception& ex) {
                onError(MakeError(endpoint, PlayFabErrorCode::UnknownError, 200,
                                  std::string("Malformed reply: ") + ex.what()));
                return;
            }
            // Starts from a fresh context so that nothing of an earlier session remains, such as
            // its entity token when this reply brings none.
            AuthenticationContext context;
            context.PlayFabId = result->PlayFabId;
            context.SessionTicket = result->SessionTicket;
            if (result->EntityToken) {
                context.Entity = result->EntityToken->Entity;
                context.EntityToken = result->EntityToken->EntityToken;
            }
            // Must come before onResult: the handler may start ticket calls at once, and Post
            // reads the ticket from context_.
            context_ = std::move(context);
            onResult(std::move(result));
        },
        onError);
}

// The five logins differ only in endpoint and request type; the session handling is in Login.
void HttpPlayFabApi::LoginWithAndroidDeviceID(const LoginWithAndroidDeviceIDRequest& request,
                                              ResultHandler<LoginResult> onResult,
                                              ErrorHandler onError) {
    Login("/Client/LoginWithAndroidDeviceID", ToJson(request), std::move(onResult),
          std::move(onError));
}
void HttpPlayFabApi::LoginWithEmailAddress(const LoginWithEmailAddressRequest& request,
                                           ResultHandler<LoginResult> onResult,
                                           ErrorHandler onError) {
    Login("/Client/LoginWithEmailAddress", ToJson(request), std::move(onResult),
          std::move(onError));
}
void HttpPlayFabApi::LoginWithPlayFab(const LoginWithPlayFabRequest& request,
                                      ResultHandler<LoginResult> onResult, ErrorHandler onError) {
    Login("/Client/LoginWithPlayFab", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::LoginWithGoogleAccount(const LoginWithGoogleAccountRequest& request,
                                            ResultHandler<LoginResult> onResult,
                                            ErrorHandler onError) {
    Login("/Client/LoginWithGoogleAccount", ToJson(request), std::move(onResult),
          std::move(onError));
}
void HttpPlayFabApi::LoginWithFacebook(const LoginWithFacebookRequest& request,
                                       ResultHandler<LoginResult> onResult, ErrorHandler onError) {
    Login("/Client/LoginWithFacebook", ToJson(request), std::move(onResult), std::move(onError));
}
// This call and those after it go through Call, so they use the ticket of the current session.
void HttpPlayFabApi::LinkAndroidDeviceID(const LinkAndroidDeviceIDRequest& request,
                                         ResultHandler<EmptyResult> onResult,
                                         ErrorHandler onError) {
    Call("/Client/LinkAndroidDeviceID", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::UnlinkAndroidDeviceID(const UnlinkAndroidDeviceIDRequest& request,
                                           ResultHandler<EmptyResult> onResult,
                                           ErrorHandler onError) {
    Call("/Client/UnlinkAndroidDeviceID", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::LinkGoogleAccount(const LinkGoogleAccountRequest& request,
                                       ResultHandler<EmptyResult> onResult, ErrorHandler onError) {
    Call("/Client/LinkGoogleAccount", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::LinkFacebookAccount(const LinkFacebookAccountRequest& request,
                                         ResultHandler<EmptyResult> onResult,
                                         ErrorHandler onError) {
    Call("/Client/LinkFacebookAccount", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::UnlinkGoogleAccount(ResultHandler<EmptyResult> onResult,
                                         ErrorHandler onError) {
    // There are no parameters, but the body is still a JSON object, {}, not null.
    Call("/Client/UnlinkGoogleAccount", json::object(), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::UnlinkFacebookAccount(ResultHandler<EmptyResult> onResult,
                                           ErrorHandler onError) {
    Call("/Client/UnlinkFacebookAccount", json::object(), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::AddUsernamePassword(const AddUsernamePasswordRequest& request,
                                         ResultHandler<AddUsernamePasswordResult> onResult,
                                         ErrorHandler onError) {
    Call("/Client/AddUsernamePassword", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::SendAccountRecoveryEmail(const SendAccountRecoveryEmailRequest& request,
                                              ResultHandler<EmptyResult> onResult,
                                              ErrorHandler onError) {
    // Call does not add the title id as Login does, so it is added here. The request also works
    // out without a session, as Post then just omits the ticket.
    json body = ToJson(request);
    if (!settings_.TitleId.empty())
        body["TitleId"] = settings_.TitleId;
    Call("/Client/SendAccountRecoveryEmail", std::move(body), std::move(onResult),
         std::move(onError));
}
void HttpPlayFabApi::UpdateUserTitleDisplayName(
    const UpdateUserTitleDisplayNameRequest& request,
    ResultHandler<UpdateUserTitleDisplayNameResult> onResult, ErrorHandler onError) {
    Call("/Client/UpdateUserTitleDisplayName", ToJson(request), std::move(onResult),
         std::move(onError));
}
void HttpPlayFabApi::GetAccountInfo(const GetAccountInfoRequest& request,
                                    ResultHandler<GetAccountInfoResult> onResult,
                                    ErrorHandler onError) {
    Call("/Client/GetAccountInfo", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::GetPlayerProfile(const GetPlayerProfileRequest& request,
                                      ResultHandler<GetPlayerProfileResult> onResult,
                                      ErrorHandler onError) {
    Call("/Client/GetPlayerProfile", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::GetFriendsList(const GetFriendsListRequest& request,
                                    ResultHandler<GetFriendsListResult> onResult,
                                    ErrorHandler onError) {
    Call("/Client/GetFriendsList", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::GetSharedGroupData(const GetSharedGroupDataRequest& request,
                                        ResultHandler<GetSharedGroupDataResult> onResult,
                                        ErrorHandler onError) {
    Call("/Client/GetSharedGroupData", ToJson(request), std::move(onResult), std::move(onError));
}
// Calls outside /Client use the same X-Authorization header; the entity token kept in context_ is
// not sent by this class.
void HttpPlayFabApi::GetObjects(const GetObjectsRequest& request,
                                ResultHandler<GetObjectsResult> onResult, ErrorHandler onError) {
    Call("/Object/GetObjects", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::SetObjects(const SetObjectsRequest& request,
                                ResultHandler<EmptyResult> onResult, ErrorHandler onError) {
    Call("/Object/SetObjects", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::CreateMatchmakingTicket(const CreateMatchmakingTicketRequest& request,
                                             ResultHandler<CreateMatchmakingTicketResult> onResult,
                                             ErrorHandler onError) {
    Call("/Match/CreateMatchmakingTicket", ToJson(request), std::move(onResult),
         std::move(onError));
}
void HttpPlayFabApi::GetMatchmakingTicket(const GetMatchmakingTicketRequest& request,
                                          ResultHandler<GetMatchmakingTicketResult> onResult,
                                          ErrorHandler onError) {
    Call("/Match/GetMatchmakingTicket", ToJson(request), std::move(onResult), std::move(onError));
}
void HttpPlayFabApi::CancelMatchmakingTicket(const CancelMatchmakingTicketRequest& request,
                                             ResultHandler<EmptyResult> onResult,
                                             ErrorHandler onError) {
    Call("/Match/CancelMatchmakingTicket", ToJson(request), std::move(onResult),
         std::move(onError));
}
// The operation in the endpoint is named differently from the method, and errors carry the
// endpoint's name. A repeated run answered with RequestAlreadyApplied is an error here, since its
// result is lost.
void HttpPlayFabApi::ExecuteCloudScript(const ExecuteCloudScriptRequest& request,
                                        ResultHandler<ExecuteCloudScriptResult> onResult,
                                        ErrorHandler onError) {
    Call("/CloudScript/ExecuteFunction", ToJson(request), std::move(onResult), std::move(onError));
}

}  // namespace backend
