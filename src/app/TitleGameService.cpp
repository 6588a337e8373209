/*
 * Turns achievement calls into cloud script requests on the PlayFab queue and reports the outcome
 * through the caller's callback. Both operations need a logged-in account service and an installed
 * PlayFab service; otherwise the callback runs before the method returns and nothing is queued.
 * Errors flagged as retry are swallowed, so the caller hears only of the final failure.
 */
#include "app/TitleGameService.h"

#include "backend/AccountService.h"
#include "backend/CastHelper.h"
#include "backend/CloudScriptCommands.h"
#include "backend/PlayFabService.h"

namespace app {
namespace {

// The function's result object, or null when there is none.
nlohmann::json ResultOf(const backend::PlayFabCommand::Result& result) {
    auto typed = backend::CastHelper::Get<backend::ExecuteCloudScriptResult>(result);
    return typed ? typed->FunctionResult : nlohmann::json();
}

std::shared_ptr<backend::CloudScript> Function(const char* name, nlohmann::json parameter) {
    auto call = std::make_shared<backend::CloudScript>();
    call->MethodName = name;
    call->MethodParameter = std::move(parameter);
    return call;
}

}  // namespace

bool TitleGameService::IsLoggedIn() const {
    // HasInstance is tested first because Instance throws when no account service is installed.
    return backend::AccountService::HasInstance() &&
           backend::AccountService::Instance().IsLoggedIn();
}

void TitleGameService::SubmitAchievement(const std::string& name, SubmitDone done) {
    if (!IsLoggedIn() || !backend::PlayFabService::HasInstance())
        return done(false, "not logged in");
    auto call = Function("UnlockAchievement", {{"AchievementId", name}});
    call->UserSuccess = [done](const backend::PlayFabCommand::Result&) { done(true, ""); };
    call->UserErrorCallback = [done](const backend::PlayFabError& error, bool retry) {
        if (!retry)
            done(false, error.ErrorMessage);
    };
    backend::PlayFabService::Instance().Request(call);
}

void TitleGameService::LoadAchievements(LoadDone done) {
    if (!IsLoggedIn() || !backend::PlayFabService::HasInstance())
        return done(std::nullopt);
    auto call = Function("GetAchievements", nlohmann::json::object());
    call->UserSuccess = [done](const backend::PlayFabCommand::Result& result) {
        Unlocked unlocked;
        const nlohmann::json list = ResultOf(result).value("Achievements", nlohmann::json());
        // A missing or non-object list leaves the map empty, which still counts as loaded, unlike
        // the nullopt of a failure. Entries without an integer value are skipped: {"a": 5, "b":
        // "x"} yields only a = 5.
        if (list.is_object())
            for (const auto& [name, when] : list.items())
                if (when.is_number_integer())
                    unlocked[name] = when.get<std::int64_t>();
        done(std::move(unlocked));
    };
    call->UserErrorCallback = [done](const backend::PlayFabError&, bool retry) {
        if (!retry)
            done(std::nullopt);
    };
    backend::PlayFabService::Instance().Request(call);
}

}  // namespace app
