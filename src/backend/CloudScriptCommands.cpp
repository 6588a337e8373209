/*
 * Sends cloud function calls to PlayFab. Each command builds its request with FunctionCall and
 * hands over Succeeded and Failed, through which the outcome comes back; a CloudScript without a
 * name fails before anything is sent.
 */
#include "backend/CloudScriptCommands.h"

#include "backend/PlayFabApi.h"

namespace backend {

namespace {
ExecuteCloudScriptRequest FunctionCall(std::string name, const nlohmann::json& parameter) {
    ExecuteCloudScriptRequest request;
    request.FunctionName = std::move(name);
    if (!parameter.is_null())
        request.FunctionParameter = parameter;
    request.GeneratePlayStreamEvent = true;
    return request;
}
}  // namespace

void CloudScript::Execute() {
    if (MethodName.empty())
        return FailWithoutRequest("No cloud function name");
    Api().ExecuteCloudScript(FunctionCall(MethodName, MethodParameter),
                             Succeeded<ExecuteCloudScriptResult>(), Failed());
}

void SetStatisticInAppTime::Execute() {
    // The nullptr becomes a JSON null, which FunctionCall does not copy, so the request keeps its
    // default parameter.
    Api().ExecuteCloudScript(FunctionCall("SetInAppTimeStatistic", nullptr),
                             Succeeded<ExecuteCloudScriptResult>(), Failed());
}

void SetStatisticInGameTime::Execute() {
    Api().ExecuteCloudScript(FunctionCall("SetInGameTimeStatistic", nullptr),
                             Succeeded<ExecuteCloudScriptResult>(), Failed());
}

}  // namespace backend
