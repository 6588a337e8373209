#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/Store.h"

namespace server::title {

// What a server function works with: the caller from the login and the store.
struct ScriptContext {
    const store::Session& caller;
    store::Store& store;
};

// The title's server functions, called by name with a JSON parameter on behalf of the caller.
class CloudScript {
  public:
    using Function = std::function<nlohmann::json(const ScriptContext& context,
                                                  const nlohmann::json& parameter)>;

    void Register(const std::string& name, Function function) {
        functions_[name] = std::move(function);
    }
    // Named so the client gets a clear "not available yet", not "unknown".
    void Reserve(const std::string& name) { functions_.try_emplace(name); }

    enum class Lookup { Found, Unavailable, Unknown };
    Lookup Find(const std::string& name, const Function*& out) const {
        auto it = functions_.find(name);
        if (it == functions_.end())
            return Lookup::Unknown;
        if (!it->second)
            return Lookup::Unavailable;
        out = &it->second;
        return Lookup::Found;
    }

  private:
    std::map<std::string, Function> functions_;
};

}  // namespace server::title
