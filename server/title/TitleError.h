#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "http/Message.h"

namespace server::title {

// The title API's error codes; the numbers are part of the wire format.
enum class ErrorCode {
    InvalidParams = 1000,
    AccountNotFound = 1001,
    AccountBanned = 1002,
    InvalidUsernameOrPassword = 1003,
    InvalidTitleId = 1004,
    InvalidEmailAddress = 1005,
    EmailAddressNotAvailable = 1006,
    InvalidUsername = 1007,
    InvalidPassword = 1008,
    UsernameNotAvailable = 1009,
    AccountAlreadyLinked = 1011,
    LinkedAccountAlreadyClaimed = 1012,
    AccountNotLinked = 1014,
    UnknownError = 1039,
    NameNotAvailable = 1058,
    InvalidRequest = 1071,
    NotAuthenticated = 1074,
    NotAuthorized = 1089,
    DownstreamServiceUnavailable = 1127,
    ConcurrentEditError = 1133,
    InvalidEmailOrPassword = 1142,
    InvalidContentType = 1144,
    APIClientRequestRateLimitExceeded = 1199,
    ProfaneDisplayName = 1267,
    ProfileDoesNotExist = 1298,
    NotImplemented = 1500,
    ExpiredToken = 1501,
    InvalidIdentityToken = 1502,
    RequestAlreadyApplied = 1510,
    MatchmakingTicketAlreadyCompleted = 2057,
};

const char* ErrorName(ErrorCode code);

// Thrown by an operation to answer with the error envelope; nothing has been changed by then.
struct TitleError : std::runtime_error {
    TitleError(ErrorCode c, std::string message, nlohmann::json details = nullptr,
               unsigned status = 0)
        : std::runtime_error(message), code(c), details(std::move(details)), httpStatus(status) {}
    ErrorCode code;
    nlohmann::json details;
    unsigned httpStatus;  // 0: the code's usual status
};

// A member-specific refusal: errorDetails names the member.
TitleError BadParam(const std::string& member, const std::string& text,
                    ErrorCode code = ErrorCode::InvalidParams);

http::Response ErrorResponse(ErrorCode code, const std::string& message,
                             const nlohmann::json& details = nullptr, unsigned status = 0);
http::Response SuccessResponse(const nlohmann::json& data);
// The same envelope around data already written as JSON text.
http::Response SuccessResponseText(const std::string& data);

}  // namespace server::title
