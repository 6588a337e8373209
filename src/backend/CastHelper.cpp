/*
 * Reads single members out of a cloud function's answer. Both readers go through FindMember, which
 * tells an absent member (null pointer) from an unreadable answer (exception). They log the
 * exception and return false or 0, so a caller cannot tell a real false or 0 from a failure.
 */
#include "backend/CastHelper.h"

#include <cstdint>
#include <exception>
#include <stdexcept>

#include "engine/Log.h"

namespace backend {

namespace {

// The member to read, or null when the function returned nothing or lacks the member. What
// cannot be read at all (not a function result, not an object) throws.
const nlohmann::json* FindMember(const std::shared_ptr<PlayFabResult>& result,
                                 const std::string& name) {
    auto script = CastHelper::Get<ExecuteCloudScriptResult>(result);
    if (!script || script->FunctionResult.is_null())
        return nullptr;
    if (!script->FunctionResult.is_object()) {
        throw std::runtime_error("function result is not an object: " +
                                 script->FunctionResult.dump());
    }
    auto it = script->FunctionResult.find(name);
    // Points into the JSON owned by `result`, so it stays valid after `script` goes, as long as
    // the caller holds `result`.
    return it == script->FunctionResult.end() ? nullptr : &*it;
}

void LogScriptFailure(const std::exception& ex) {
    engine::Log::Error(std::string("Failed to get cloudscript result -> script failed ") +
                       ex.what());
}

}  // namespace

bool CastHelper::GetResult(const std::shared_ptr<PlayFabResult>& result, const std::string& name) {
    try {
        const nlohmann::json* member = FindMember(result, name);
        if (!member)
            return false;
        // There is no conversion: a member holding 1 or "true" throws here and ends as false.
        return member->get<bool>();
    } catch (const std::exception& ex) {
        LogScriptFailure(ex);
        return false;
    }
}

int CastHelper::GetInt(const std::shared_ptr<PlayFabResult>& result, const std::string& name) {
    try {
        const nlohmann::json* member = FindMember(result, name);
        if (!member)
            return 0;
        if (!member->is_number()) {
            throw std::invalid_argument("member " + name + " is not a number: " + member->dump());
        }
        // Keeps the low 32 bits: 4294967297 becomes 1, and 4294967295 becomes -1.
        return static_cast<int>(static_cast<std::uint32_t>(member->get<std::uint64_t>()));
    } catch (const std::exception& ex) {
        LogScriptFailure(ex);
        return 0;
    }
}

}  // namespace backend
