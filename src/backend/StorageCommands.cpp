/*
 * Loads and saves the player's achievement record as one named object of the logged-in entity.
 * Both commands take the entity from the API's authentication context, so a login must come first.
 * SetStorage sends the record as JSON text, and GetStorage decodes the stored object before
 * handing it to its Result callback.
 */
#include "backend/StorageCommands.h"

#include "backend/CastHelper.h"
#include "backend/PlayFabApi.h"
#include "backend/PlayFabService.h"
#include "engine/Log.h"

namespace backend {

void GetStorage::Execute() {
    const auto& entity = Api().GetAuthenticationContext().Entity;
    if (entity.Id.empty())
        return FailWithoutRequest("No entity: not logged in");
    // Execute overwrites UserSuccess with this decoding step, so a caller that wants the record
    // must use Result; a UserSuccess set beforehand is lost.
    UserSuccess = [this](const PlayFabCommand::Result& result) {
        auto objects = CastHelper::Get<GetObjectsResult>(result);
        AchievementStorageObject storage;
        if (objects) {
            auto it = objects->Objects.find(PlayFabService::PlayFabStorageName);
            if (it != objects->Objects.end()) {
                try {
                    // The object may arrive as JSON text or as parsed JSON; the text is used
                    // whenever it is not empty.
                    storage =
                        it->second.EscapedDataObject.empty()
                            ? AchievementStorageObject::FromJson(it->second.DataObject)
                            : AchievementStorageObject::FromJsonText(it->second.EscapedDataObject);
                } catch (const nlohmann::json::exception& ex) {
                    engine::Log::Error(std::string("[GetStorage] Stored object unreadable: ") +
                                       ex.what());
                    return;
                }
            }
        }
        if (Result)
            Result(std::move(storage));
    };
    Api().GetObjects({entity, true}, Succeeded<GetObjectsResult>(), Failed());
}

void SetStorage::Execute() {
    const auto& entity = Api().GetAuthenticationContext().Entity;
    if (entity.Id.empty())
        return FailWithoutRequest("No entity: not logged in");
    SetObjectsRequest request;
    request.Entity = entity;
    SetObject object;
    object.ObjectName = PlayFabService::PlayFabStorageName;
    object.EscapedDataObject = storageObject.ToJsonText();
    request.Objects.push_back(std::move(object));
    Api().SetObjects(request, Succeeded<EmptyResult>(), Failed());
}

}  // namespace backend
