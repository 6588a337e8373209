#pragma once

#include <chrono>
#include <string>

namespace backend {

// Where the title service is and which title the game is. Both come from configuration.
struct PlayFabSettings {
    std::string ServerUrl;  // "http://127.0.0.1:8080", no trailing slash needed
    std::string TitleId;    // empty: none sent
    std::chrono::milliseconds Timeout{10000};
};

}  // namespace backend
