#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "backend/PlayFabCommand.h"

// Cloud function calls; read their answers with CastHelper::GetResult and GetInt.
namespace backend {

class CloudScript : public PlayFabCommand {
  public:
    CloudScript() { Priority = ExecutionPriority::High; }
    std::string MethodName;
    nlohmann::json MethodParameter;  // null sends no parameter
    std::string_view ClassName() const override { return "CloudScript"; }
    void Execute() override;
};

// One more in-app minute; while one is queued further minutes are dropped.
class SetStatisticInAppTime : public PlayFabCommand {
  public:
    SetStatisticInAppTime() {
        Limit = QueueLimits::Single;
        Priority = ExecutionPriority::Low;
    }
    std::string_view ClassName() const override { return "SetStatisticInAppTime"; }
    void Execute() override;
};

class SetStatisticInGameTime : public PlayFabCommand {
  public:
    SetStatisticInGameTime() {
        Limit = QueueLimits::Single;
        Priority = ExecutionPriority::Low;
    }
    std::string_view ClassName() const override { return "SetStatisticInGameTime"; }
    void Execute() override;
};

}  // namespace backend
