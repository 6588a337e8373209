#pragma once

#include <exception>
#include <functional>
#include <future>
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

// The database's callable functions. Each runs for the authenticated caller only. A function
// registered to answer later (its writes waiting for the disk) holds no thread meanwhile; called
// through Call it is waited for.
class Functions {
  public:
    using Function =
        std::function<nlohmann::json(const FunctionContext& context, const nlohmann::json& data)>;
    // Called once, from any thread, with the result or what the call threw.
    using Done = std::function<void(nlohmann::json result, std::exception_ptr error)>;
    // May throw before it takes the call; once it returns it answers through done.
    using LaterFunction =
        std::function<void(const FunctionContext& context, const nlohmann::json& data, Done done)>;

    void Register(const std::string& name, Function f) { functions_[name] = {std::move(f), {}}; }
    void RegisterLater(const std::string& name, LaterFunction f) {
        functions_[name] = {{}, std::move(f)};
    }
    void Reserve(const std::string& name) { functions_.try_emplace(name); }

    // Throws FunctionError for an unknown or unavailable function.
    nlohmann::json Call(const std::string& name, const FunctionContext& context,
                        const nlohmann::json& data) const {
        const auto& entry = Find(name);
        if (entry.now)
            return entry.now(context, data);
        std::promise<nlohmann::json> answer;
        entry.later(context, data, [&answer](nlohmann::json result, std::exception_ptr error) {
            if (error)
                answer.set_exception(error);
            else
                answer.set_value(std::move(result));
        });
        return answer.get_future().get();
    }

    // Whether the function answers later.
    bool Later(const std::string& name) const {
        auto it = functions_.find(name);
        return it != functions_.end() && it->second.later;
    }
    // A function that answers later; throws what it throws before it takes the call.
    void CallLater(const std::string& name, const FunctionContext& context,
                   const nlohmann::json& data, Done done) const {
        const auto& entry = Find(name);
        if (!entry.later)
            return done(entry.now(context, data), nullptr);
        entry.later(context, data, std::move(done));
    }

  private:
    struct Entry {
        Function now;
        LaterFunction later;
    };
    const Entry& Find(const std::string& name) const {
        auto it = functions_.find(name);
        if (it == functions_.end())
            throw FunctionError(404, "NOT_FOUND", "Unknown function " + name);
        if (!it->second.now && !it->second.later)
            throw FunctionError(501, "UNIMPLEMENTED",
                                "The function " + name + " is not available yet");
        return it->second;
    }

    std::map<std::string, Entry> functions_;
};

}  // namespace server::db
