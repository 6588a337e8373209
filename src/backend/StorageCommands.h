#pragma once

#include <functional>

#include "backend/AchievementStorageObject.h"
#include "backend/PlayFabCommand.h"

// The player's own entity object "GeneralPlayFabStorage".
namespace backend {

// Reads the stored object; a player who never stored one gets an empty record. On failure, or
// when the stored text cannot be read, Result is not called (an unreadable object is logged and
// left untouched, never replaced by an empty one).
class GetStorage : public PlayFabCommand {
  public:
    explicit GetStorage(std::function<void(AchievementStorageObject)> result)
        : Result(std::move(result)) {}
    std::function<void(AchievementStorageObject)> Result;
    std::string_view ClassName() const override { return "GetStorage"; }
    void Execute() override;
};

class SetStorage : public PlayFabCommand {
  public:
    explicit SetStorage(AchievementStorageObject storage) : storageObject(std::move(storage)) {}
    AchievementStorageObject storageObject;
    std::string_view ClassName() const override { return "SetStorage"; }
    void Execute() override;
};

}  // namespace backend
