#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "store/Store.h"

namespace server::db {

class ChangeHub;

// What a function works with: the caller from the login, the store, and the hub that must hear
// of every tree write so the change streams follow.
struct FunctionContext {
    const store::Session& caller;
    store::Store& store;
    ChangeHub& hub;
};

// A refusal of a callable function: the status names of the callable protocol.
struct FunctionError : std::runtime_error {
    FunctionError(unsigned http, std::string status, const std::string& message)
        : std::runtime_error(message), httpStatus(http), status(std::move(status)) {}
    unsigned httpStatus;
    std::string status;
};

// The database's callable functions. Each runs for the authenticated caller only.
class Functions {
  public:
    using Function =
        std::function<nlohmann::json(const FunctionContext& context, const nlohmann::json& data)>;

    void Register(const std::string& name, Function f) { functions_[name] = std::move(f); }
    void Reserve(const std::string& name) { functions_.try_emplace(name); }

    // Throws FunctionError for an unknown or unavailable function.
    nlohmann::json Call(const std::string& name, const FunctionContext& context,
                        const nlohmann::json& data) const {
        auto it = functions_.find(name);
        if (it == functions_.end())
            throw FunctionError(404, "NOT_FOUND", "Unknown function " + name);
        if (!it->second)
            throw FunctionError(501, "UNIMPLEMENTED",
                                "The function " + name + " is not available yet");
        return it->second(context, data);
    }

  private:
    std::map<std::string, Function> functions_;
};

}  // namespace server::db
