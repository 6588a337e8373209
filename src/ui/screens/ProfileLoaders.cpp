/*
 * Keeps a player's avatar or badge on screen in step with the profile services. Update finds out
 * whose profile is wanted, asks for it to be loaded when the id changes, and calls Show on every
 * pass, so a picture appears once its service can name a sprite. The avatar and badge loaders
 * supply EnsureLoaded and Show for their own service.
 */
#include "ui/screens/ProfileLoaders.h"

#include "engine/scene/SceneObject.h"
#include "engine/widgets/Image.h"
#include "progression/AvatarService.h"
#include "progression/BadgesService.h"
#include "session/GameMode.h"
#include "ui/screens/ScreenFeeds.h"

namespace ui {
namespace {

// An empty sprite name leaves the present picture in place. The comparison matters because Show
// runs on every update and would otherwise set the same sprite again each time.
void Apply(engine::SceneObject* object, const std::string& sprite) {
    if (!object || sprite.empty())
        return;
    if (auto* image = object->GetComponent<engine::Image>(); image && image->Sprite() != sprite)
        image->SetSprite(sprite);
}

}  // namespace

void ProfileLoader::Configure(const nlohmann::json& settings) {
    const std::string type = settings.value("loaderType", "");
    type_ = type == "active"  ? LoaderType::ACTIVE_PLAYER
            : type == "enemy" ? LoaderType::ENEMY_PLAYER
                              : LoaderType::NOT_SET;
}

std::string ProfileLoader::TypedPlayerId() const {
    if (type_ == LoaderType::ACTIVE_PLAYER) {
        const ProfileSources& sources = ScreenFeeds::Instance().Profiles();
        return sources ? sources.ownId() : std::string();
    }
    // The opponent of an online match or the bot that stood in; the computer has none.
    session::GameMode* mode = session::GameMode::Instance();
    if (!mode)
        return {};
    // Tested before IsMultiplayer, so the bot's id wins when both flags are set.
    if (mode->IsTimeoutBot)
        return mode->computer.BotConfig.PlayFabID;
    if (mode->IsMultiplayer)
        return mode->Services().match->EnemyPlayFabId();
    return {};
}

void ProfileLoader::Update(float) {
    if (!ScreenFeeds::Instance().Profiles())
        return;
    // A typed loader follows its role: an id set by hand is replaced here if it differs. With
    // NOT_SET, the id given to InitializePlayerId stays.
    if (type_ != LoaderType::NOT_SET)
        if (std::string typed = TypedPlayerId(); typed != playerId_)
            InitializePlayerId(typed);
    if (!playerId_.empty())
        Show(playerId_);
}

// EnsureLoaded uses the profile sources without checking them, so the check has to happen here, as
// Update does before Show.
void ProfileLoader::InitializePlayerId(const std::string& playerId) {
    playerId_ = playerId;
    if (!playerId_.empty() && ScreenFeeds::Instance().Profiles())
        EnsureLoaded(playerId_);
}

// The new avatar is handed to the service before the load request, and the id is remembered even
// when there are no sources yet.
void AvatarLoader::DirectSetPlayerAvatar(const std::string& playerId, const std::string& avatar) {
    if (const ProfileSources& sources = ScreenFeeds::Instance().Profiles())
        sources.avatars->DirectAvatarUpdate(playerId, avatar);
    InitializePlayerId(playerId);
}

void AvatarLoader::EnsureLoaded(const std::string& playerId) {
    ScreenFeeds::Instance().Profiles().avatars->EnsureLoaded(playerId);
}

void AvatarLoader::Show(const std::string& playerId) {
    Apply(&Object(), ScreenFeeds::Instance().Profiles().avatars->GetPlayerAvatar(playerId).sprite);
}

void BadgesLoader::DirectSetPlayerBadge(const std::string& playerId, int badge) {
    if (const ProfileSources& sources = ScreenFeeds::Instance().Profiles())
        sources.badges->DirectBadgeUpdate(playerId, badge);
    InitializePlayerId(playerId);
}

void BadgesLoader::EnsureLoaded(const std::string& playerId) {
    ScreenFeeds::Instance().Profiles().badges->EnsureLoaded(playerId);
}

// The badge is built from three layered child images; a missing child or an empty sprite name
// skips that layer alone.
void BadgesLoader::Show(const std::string& playerId) {
    const progression::PlayerBadge badge =
        ScreenFeeds::Instance().Profiles().badges->GetPlayerBadge(playerId);
    Apply(Object().FindChild("Backdrop"), badge.spriteBadgeBackdrop);
    Apply(Object().FindChild("Border"), badge.spriteBadgeBorder);
    Apply(Object().FindChild("Pin"), badge.spriteBadgePin);
}

}  // namespace ui
