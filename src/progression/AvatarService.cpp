/*
 * Turns each player's stored avatar choice, held as text, into an avatar definition. PlayerChoices
 * does the reading, holding and uploading. This class decides which text is stored and when a read
 * is worthwhile.
 */
#include "progression/AvatarService.h"

#include <vector>

namespace progression {

AvatarService::AvatarService(FirebaseConnector& connector, PlayerAccount& account,
                             PlayerAvatars avatars)
    : avatars_(std::move(avatars)),
      choices_(connector, account, SELECTED_AVATAR, "UpdateAvatar",
               {"[AvatarService] Not logged in.", "[AvatarService] Avatar submitting done",
                "[AvatarService] Uncompleted task end(score submit)"}) {}

std::string AvatarService::GetAvatarValue(const std::string& playerId) const {
    const std::optional<nlohmann::json> stored = choices_.Get(playerId);
    if (!stored)
        return {};
    // A choice stored as the JSON number 7 becomes the text "7", the form in which
    // UploadPlayerAvatar writes a selection id.
    return stored->is_string() ? stored->get<std::string>() : stored->dump();
}

PlayerAvatar AvatarService::GetPlayerAvatar(const std::string& playerId) const {
    return avatars_.ForStoredValue(GetAvatarValue(playerId));
}

bool AvatarService::IsDefault(const std::string& playerId) const {
    return GetPlayerAvatar(playerId).selectionId == avatars_.defaultAvatarSelectionId;
}

void AvatarService::EnsureLoaded(const std::string& playerId) {
    // An unknown choice shows as the default, so the default is what prompts a read. The Reading
    // test keeps a second read from starting while one is under way.
    if (!playerId.empty() && IsDefault(playerId) && !choices_.Reading(playerId))
        choices_.Read(playerId);
}

void AvatarService::UploadPlayerAvatar(const PlayerAvatar& avatar, const std::string& facebookId) {
    const bool facebook = avatar.selectionId == avatars_.fbAvatarSelectionId && !facebookId.empty();
    choices_.UploadOwn(facebook ? facebookId : std::to_string(avatar.selectionId));
}

void AvatarService::PickAndPersistRandomAvatar(const std::function<int(int, int)>& random) {
    std::vector<int> regular;
    for (const PlayerAvatar& avatar : avatars_.playerAvatars)
        if (!avatar.hidden && avatar.selectionId != avatars_.fbAvatarSelectionId)
            regular.push_back(avatar.selectionId);
    if (regular.empty())
        return;
    // Both bounds are inclusive: with 5 avatars random gets 0 and 4, and its result must lie in
    // that range because it is used as an index.
    const int pick = random(0, static_cast<int>(regular.size()) - 1);
    choices_.UploadOwn(std::to_string(regular[static_cast<size_t>(pick)]));
}

}  // namespace progression
