/*
 * Keeps one statistics field per player in a cache that is filled from database reads, from values
 * handed in and from the own player's uploads. All three ways end in Put, which stores the value
 * before it raises OnChanged, so a handler that calls Get sees the new one. A successful login
 * starts a read of the own id.
 */
#include "progression/PlayerChoices.h"

#include "engine/Log.h"
#include "progression/PlayerScore.h"

namespace progression {

PlayerChoices::PlayerChoices(FirebaseConnector& connector, PlayerAccount& account,
                             std::string field, std::string function, Texts texts)
    : connector_(connector),
      account_(account),
      field_(std::move(field)),
      function_(std::move(function)),
      texts_(std::move(texts)) {
    login_ = account_.OnLogin().Subscribe([this](bool ok) {
        if (ok)
            Read(account_.PlayerId());
    });
}

std::optional<nlohmann::json> PlayerChoices::Get(const std::string& playerId) const {
    auto found = cache_.find(playerId);
    if (found == cache_.end())
        return std::nullopt;
    return found->second;
}

void PlayerChoices::Read(const std::string& playerId) {
    if (!account_.IsLoggedIn()) {
        std::string text = texts_.notLoggedIn;
        if (auto at = text.find("<id>"); at != std::string::npos)
            text.replace(at, 4, playerId);
        engine::Log::Warning(text);
        return;
    }
    // Only ids as the backend hands them out become part of a path.
    if (!IsValidPlayerId(playerId) || !connector_.IsInited() || !reads_.insert(playerId).second)
        return;
    // The insert into reads_ ran last in the condition above, so an id is marked as being read
    // only once the other checks have passed, and a second Read for it does nothing until the
    // answer arrives.
    connector_.Database().Read(
        "player_statistics/" + playerId + "/" + field_, {},
        [weak = std::weak_ptr<int>(alive_), this, playerId](DatabaseResult result) {
            // alive_ expires together with this object, so a late answer returns here before it
            // touches a member.
            if (!weak.lock())
                return;
            // Cleared before the result is looked at, so a failed read can be tried again.
            reads_.erase(playerId);
            if (!result.Ok) {
                engine::Log::Warning("Uncompleted task end(enemy) " + result.Error);
                return;
            }
            if (!result.Value.is_null())
                Put(playerId, result.Value);
        });
}

void PlayerChoices::Put(const std::string& playerId, const nlohmann::json& value) {
    cache_[playerId] = value;
    OnChanged.Raise(playerId);
}

bool PlayerChoices::UploadOwn(const nlohmann::json& value) {
    if (!ReadyToWrite(connector_, account_))
        return false;
    const std::string id = account_.PlayerId();
    // Cached and announced before the call goes out; a failed upload is logged and the cached
    // value stays.
    Put(id, value);
    connector_.Database().Call(
        function_, {{"ID", id}, {field_, value}},
        [weak = std::weak_ptr<int>(alive_), this](FunctionResult result) {
            if (!weak.lock())
                return;
            if (result.Ok)
                engine::Log::Info(texts_.uploaded);
            else
                engine::Log::Warning(texts_.uploadFailed + " " + result.ErrorStatus);
        });
    return true;
}

}  // namespace progression
