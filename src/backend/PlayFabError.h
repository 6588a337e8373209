#pragma once

#include <any>
#include <string>

#include <nlohmann/json.hpp>

#include "backend/PlayFabErrorCode.h"

namespace backend {

// Why a title-service call failed, as the failure handlers receive it.
struct PlayFabError {
    std::string ApiEndpoint;  // "/Client/LoginWithEmailAddress"
    PlayFabErrorCode Error = PlayFabErrorCode::UnknownError;
    std::string ErrorName;  // the service's name of the code, "AccountNotFound"
    int HttpCode = 0;       // 0 when no answer came
    std::string HttpStatus;
    std::string ErrorMessage;
    nlohmann::json ErrorDetails;  // null, or an object of field -> messages
    std::any CustomData;          // what the game attached (an exception_ptr for a thrown command)

    // One text for the log: endpoint, message and details. Holds nothing the caller sent.
    std::string GenerateErrorReport() const;
};

}  // namespace backend
