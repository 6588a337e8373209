#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "backend/PlayFabModels.h"

namespace backend {

// Reads the results the queue hands to success handlers.
class CastHelper {
  public:
    // The result as its concrete type; null for no result; std::bad_cast for another type.
    template <typename T>
    static std::shared_ptr<T> Get(const std::shared_ptr<PlayFabResult>& result) {
        if (!result)
            return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(result);
        if (!typed)
            throw std::bad_cast();
        return typed;
    }

    // True only if the cloud function returned an object whose member `name` is boolean true.
    static bool GetResult(const std::shared_ptr<PlayFabResult>& result, const std::string& name);
    // Member `name` of the cloud function's object as an unsigned 64-bit number cut to 32 bits;
    // 0 when there is none.
    static int GetInt(const std::shared_ptr<PlayFabResult>& result, const std::string& name);
};

}  // namespace backend
