#pragma once

#include <string_view>

namespace backend {

// The title service's error codes the game tells apart. Any other code the service sends is kept
// as its number.
enum class PlayFabErrorCode : int {
    Success = 0,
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
    ServiceUnavailable = 1123,
    DownstreamServiceUnavailable = 1127,
    InvalidAPIEndpoint = 1131,
    ConcurrentEditError = 1133,
    InvalidPartnerResponse = 1141,
    InvalidEmailOrPassword = 1142,
    InvalidContentType = 1144,
    NotAuthorizedByTitle = 1191,
    APIClientRequestRateLimitExceeded = 1199,
    OverLimit = 1214,
    ProfaneDisplayName = 1267,
    DataUpdateRateExceeded = 1287,
    APIRequestsDisabledForTitle = 1295,
    ProfileDoesNotExist = 1298,
    AccountDeleted = 1322,
    APIConcurrentRequestLimitExceeded = 1342,
    TitleDeleted = 1347,
    NotImplemented = 1500,         // this server's own: not provided yet
    ExpiredToken = 1501,           // this server's own
    InvalidIdentityToken = 1502,   // this server's own: a Google or Facebook token refused
    RequestAlreadyApplied = 1510,  // this server's own: a retried write applied, answer lost
    MatchmakingTicketAlreadyCompleted = 2057,
};

// The code's name ("InvalidParams"), or empty for a code not listed above.
std::string_view ErrorCodeName(PlayFabErrorCode code);

}  // namespace backend
