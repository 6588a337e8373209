/*
 * Turns the title API's results and failures into HTTP responses with a common JSON envelope.
 * ErrorResponse settles the HTTP status first and then fills in the names and numbers that go with
 * it and the code. SuccessResponse serialises a JSON value and hands the text to
 * SuccessResponseText, which wraps it. BadParam only builds a TitleError and sends nothing. The
 * functions share no state.
 */
#include "title/TitleError.h"

namespace server::title {
namespace {

// Codes without a case here, such as InvalidParams or ExpiredToken, answer 400, and so does a
// newly added code until it gets one.
unsigned UsualStatus(ErrorCode code) {
    switch (code) {
        case ErrorCode::InvalidUsernameOrPassword:
        case ErrorCode::InvalidEmailOrPassword:
        case ErrorCode::NotAuthenticated:
            return 401;
        case ErrorCode::AccountBanned:
        case ErrorCode::NotAuthorized:
            return 403;
        case ErrorCode::InvalidRequest:
            return 404;
        case ErrorCode::ConcurrentEditError:
        case ErrorCode::RequestAlreadyApplied:
            return 409;
        case ErrorCode::InvalidContentType:
            return 415;
        case ErrorCode::APIClientRequestRateLimitExceeded:
            return 429;
        case ErrorCode::UnknownError:
            return 500;
        case ErrorCode::NotImplemented:
            return 501;
        case ErrorCode::DownstreamServiceUnavailable:
            return 503;
        default:
            return 400;
    }
}

// 405 and 413 are never yielded by UsualStatus, so they arrive only as an explicit status from the
// caller. A status outside the list keeps its number and is named "Error".
std::string StatusName(unsigned status) {
    switch (status) {
        case 400:
            return "BadRequest";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "NotFound";
        case 405:
            return "MethodNotAllowed";
        case 409:
            return "Conflict";
        case 413:
            return "PayloadTooLarge";
        case 415:
            return "UnsupportedMediaType";
        case 429:
            return "TooManyRequests";
        case 500:
            return "InternalServerError";
        case 501:
            return "NotImplemented";
        case 503:
            return "ServiceUnavailable";
        default:
            return "Error";
    }
}

}  // namespace

const char* ErrorName(ErrorCode code) {
    switch (code) {
        case ErrorCode::InvalidParams:
            return "InvalidParams";
        case ErrorCode::AccountNotFound:
            return "AccountNotFound";
        case ErrorCode::AccountBanned:
            return "AccountBanned";
        case ErrorCode::InvalidUsernameOrPassword:
            return "InvalidUsernameOrPassword";
        case ErrorCode::InvalidTitleId:
            return "InvalidTitleId";
        case ErrorCode::InvalidEmailAddress:
            return "InvalidEmailAddress";
        case ErrorCode::EmailAddressNotAvailable:
            return "EmailAddressNotAvailable";
        case ErrorCode::InvalidUsername:
            return "InvalidUsername";
        case ErrorCode::InvalidPassword:
            return "InvalidPassword";
        case ErrorCode::UsernameNotAvailable:
            return "UsernameNotAvailable";
        case ErrorCode::AccountAlreadyLinked:
            return "AccountAlreadyLinked";
        case ErrorCode::LinkedAccountAlreadyClaimed:
            return "LinkedAccountAlreadyClaimed";
        case ErrorCode::AccountNotLinked:
            return "AccountNotLinked";
        case ErrorCode::UnknownError:
            return "UnknownError";
        case ErrorCode::NameNotAvailable:
            return "NameNotAvailable";
        case ErrorCode::InvalidRequest:
            return "InvalidRequest";
        case ErrorCode::NotAuthenticated:
            return "NotAuthenticated";
        case ErrorCode::NotAuthorized:
            return "NotAuthorized";
        case ErrorCode::DownstreamServiceUnavailable:
            return "DownstreamServiceUnavailable";
        case ErrorCode::ConcurrentEditError:
            return "ConcurrentEditError";
        case ErrorCode::InvalidEmailOrPassword:
            return "InvalidEmailOrPassword";
        case ErrorCode::InvalidContentType:
            return "InvalidContentType";
        case ErrorCode::APIClientRequestRateLimitExceeded:
            return "APIClientRequestRateLimitExceeded";
        case ErrorCode::ProfaneDisplayName:
            return "ProfaneDisplayName";
        case ErrorCode::ProfileDoesNotExist:
            return "ProfileDoesNotExist";
        case ErrorCode::NotImplemented:
            return "NotImplemented";
        case ErrorCode::ExpiredToken:
            return "ExpiredToken";
        case ErrorCode::InvalidIdentityToken:
            return "InvalidIdentityToken";
        case ErrorCode::MatchmakingTicketAlreadyCompleted:
            return "MatchmakingTicketAlreadyCompleted";
        case ErrorCode::RequestAlreadyApplied:
            return "RequestAlreadyApplied";
    }
    // The switch has no default, so a compiler that checks enum switches can warn when a new code
    // lacks a name. This line serves values outside the enum, such as a number cast to ErrorCode.
    return "UnknownError";
}

// BadParam("Username", "is too long") gives the message "Username is too long" and the details
// {"Username": ["is too long"]}; the inner braces make the text a one-element array.
TitleError BadParam(const std::string& member, const std::string& text, ErrorCode code) {
    return TitleError(code, member + " " + text, nlohmann::json{{member, {text}}});
}

http::Response ErrorResponse(ErrorCode code, const std::string& message,
                             const nlohmann::json& details, unsigned status) {
    // Zero means the caller made no choice: InvalidTitleId with 0 goes out as 400, BadRequest and
    // errorCode 1004. The body reads status twice, so this has to come first.
    if (status == 0)
        status = UsualStatus(code);
    nlohmann::json body = {{"code", status},
                           {"status", StatusName(status)},
                           {"error", ErrorName(code)},
                           {"errorCode", static_cast<int>(code)},
                           {"errorMessage", message}};
    // Null leaves the key out altogether; an empty object or array is not null and is still sent.
    if (!details.is_null())
        body["errorDetails"] = details;
    // The replace handler turns invalid UTF-8 in the message or details into U+FFFD; the default
    // one would throw while an error is being reported.
    return http::Response::Json(
        status, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The data is written into the envelope's text, not copied into an envelope object first.
http::Response SuccessResponse(const nlohmann::json& data) {
    return SuccessResponseText(data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The text is spliced in unparsed, so it must be one complete JSON value: [1,2] gives
// {"code":200,"status":"OK","data":[1,2]}, while an empty string would leave data without a value.
http::Response SuccessResponseText(const std::string& data) {
    return http::Response::Json(200, R"({"code":200,"status":"OK","data":)" + data + "}");
}

}  // namespace server::title
