/*
 * Maps the error codes to their names for logs and error records. The names are string literals,
 * so the returned views stay valid for the whole run and need no copy. A number outside the list
 * gives an empty view.
 */
#include "backend/PlayFabErrorCode.h"

namespace backend {

std::string_view ErrorCodeName(PlayFabErrorCode code) {
    // There is no default label on purpose of coverage: compilers that check switches over enums
    // can then warn when a new enumerator has no case here. Keep it that way when adding codes,
    // and spell the text like the enumerator.
    switch (code) {
        using enum PlayFabErrorCode;
        // The using declaration above the first label executes nothing, but its names hold
        // throughout the switch, so the labels need no PlayFabErrorCode prefix.
        case Success:
            return "Success";
        case InvalidParams:
            return "InvalidParams";
        case AccountNotFound:
            return "AccountNotFound";
        case AccountBanned:
            return "AccountBanned";
        case InvalidUsernameOrPassword:
            return "InvalidUsernameOrPassword";
        case InvalidTitleId:
            return "InvalidTitleId";
        case InvalidEmailAddress:
            return "InvalidEmailAddress";
        case EmailAddressNotAvailable:
            return "EmailAddressNotAvailable";
        case InvalidUsername:
            return "InvalidUsername";
        case InvalidPassword:
            return "InvalidPassword";
        case UsernameNotAvailable:
            return "UsernameNotAvailable";
        case AccountAlreadyLinked:
            return "AccountAlreadyLinked";
        case LinkedAccountAlreadyClaimed:
            return "LinkedAccountAlreadyClaimed";
        // UnknownError has a name of its own, which keeps it distinct from a number that is not
        // listed: the first gives "UnknownError", the second an empty view.
        case UnknownError:
            return "UnknownError";
        case InvalidRequest:
            return "InvalidRequest";
        case NotAuthenticated:
            return "NotAuthenticated";
        case NotAuthorized:
            return "NotAuthorized";
        case ServiceUnavailable:
            return "ServiceUnavailable";
        case DownstreamServiceUnavailable:
            return "DownstreamServiceUnavailable";
        case InvalidAPIEndpoint:
            return "InvalidAPIEndpoint";
        case ConcurrentEditError:
            return "ConcurrentEditError";
        case InvalidContentType:
            return "InvalidContentType";
        case NotAuthorizedByTitle:
            return "NotAuthorizedByTitle";
        case APIClientRequestRateLimitExceeded:
            return "APIClientRequestRateLimitExceeded";
        case OverLimit:
            return "OverLimit";
        case DataUpdateRateExceeded:
            return "DataUpdateRateExceeded";
        case APIRequestsDisabledForTitle:
            return "APIRequestsDisabledForTitle";
        case ProfileDoesNotExist:
            return "ProfileDoesNotExist";
        case AccountDeleted:
            return "AccountDeleted";
        case APIConcurrentRequestLimitExceeded:
            return "APIConcurrentRequestLimitExceeded";
        case TitleDeleted:
            return "TitleDeleted";
        case AccountNotLinked:
            return "AccountNotLinked";
        case NameNotAvailable:
            return "NameNotAvailable";
        case InvalidPartnerResponse:
            return "InvalidPartnerResponse";
        case ProfaneDisplayName:
            return "ProfaneDisplayName";
        case InvalidEmailOrPassword:
            return "InvalidEmailOrPassword";
        case NotImplemented:
            return "NotImplemented";
        case ExpiredToken:
            return "ExpiredToken";
        case InvalidIdentityToken:
            return "InvalidIdentityToken";
        case RequestAlreadyApplied:
            return "RequestAlreadyApplied";
        case MatchmakingTicketAlreadyCompleted:
            return "MatchmakingTicketAlreadyCompleted";
    }
    // Reached when a number cast to the enum matches no case, as can happen with a code taken from
    // outside the program. The view's data() is null here, so test empty() before handing it to
    // anything that expects a C string. GenerateErrorReport prints just the number when ErrorName
    // is empty.
    return {};
}

}  // namespace backend
