/*
 * Binds each presentation component type to the name under which scene files ask for it. One
 * function fills the shared component registry through a flat run of independent calls, each
 * pairing a type with a string. It has to run before a scene that uses one of these names is
 * loaded. Nothing is created here: components such as AccountScreenOpener begin their work in
 * their own Start.
 */
#include "ui/UiComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "ui/account/AccountEvents.h"
#include "ui/account/AccountInteractionForward.h"
#include "ui/account/DisplayNamePopup.h"
#include "ui/account/SignInButtons.h"
#include "ui/board/BoardView.h"
#include "ui/board/LastMoveMarks.h"
#include "ui/friends/FriendDialogs.h"
#include "ui/friends/FriendListView.h"
#include "ui/friends/FriendPrefabView.h"
#include "ui/localization/LocalizationService.h"
#include "ui/localization/LocalizedText.h"
#include "ui/popups/MatchmakingPopupController.h"
#include "ui/popups/PopupComponents.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/MatchHistoryController.h"
#include "ui/screens/MatchHistoryEntry.h"
#include "ui/screens/MenuControllerAchievements.h"
#include "ui/screens/MenuControllerAvatarSelection.h"
#include "ui/screens/MenuControllerBadgeSelection.h"
#include "ui/screens/MenuControllerCarousel.h"
#include "ui/screens/MenuControllerCarouselTile.h"
#include "ui/screens/MenuControllerGame.h"
#include "ui/screens/MenuControllerLeaderboard.h"
#include "ui/screens/MenuControllerMain.h"
#include "ui/screens/MenuControllerPlayerProfile.h"
#include "ui/screens/MenuControllerReplay.h"
#include "ui/screens/MenuControllerResult.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ProfileLoaders.h"
#include "ui/screens/RuleSetComponents.h"
#include "ui/sound/SoundController.h"

namespace ui {

// The string is the contract with the scene files, and the compiler does not check it against the
// type beside it. A class can be renamed freely while its string stays, but changing a string
// means changing the scenes that use it. A new component needs its header above and a line here.
void RegisterUiComponents() {
    // The reference matters: the entries must land in the shared registry, not in a local copy.
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<LocalizationService>("LocalizationService");
    registry.Register<BoardView>("BoardView");
    registry.Register<LastMoveMarks>("LastMoveMarks");
    registry.Register<LocalizedText>("LocalizedText");
    // Types are registered one by one, even where they belong together, because a registration
    // covers just the type named in its template argument.
    registry.Register<LocalizedImage>("LocalizedImage");
    registry.Register<PopupManager>("PopupManager");
    registry.Register<MenuControllerTemplatePopup>("MenuControllerTemplatePopup");
    registry.Register<MenuControllerPopUpMessage>("MenuControllerPopUpMessage");
    registry.Register<MenuControllerDraw>("MenuControllerDraw");
    registry.Register<FriendListNotificationSetter>("FriendListNotificationSetter");
    registry.Register<FriendListView>("FriendListView");
    registry.Register<FriendPrefabView>("FriendPrefabView");
    registry.Register<FriendListInviteSetter>("FriendListInviteSetter");
    registry.Register<FriendSearch>("FriendSearch");
    registry.Register<PopupAutoHide>("PopupAutoHide");
    registry.Register<MatchmakingPopupController>("MatchmakingPopupController");
    registry.Register<SoundController>("SoundController");
    registry.Register<SoundTriggerManager>("SoundTriggerManager");
    registry.Register<MenuControllerMain>("MenuControllerMain");
    registry.Register<MenuControllerCarousel>("MenuControllerCarousel");
    registry.Register<MenuControllerCarouselTile>("MenuControllerCarouselTile");
    registry.Register<MenuControllerGame>("MenuControllerGame");
    registry.Register<MenuControllerResult>("MenuControllerResult");
    registry.Register<MenuControllerRules>("MenuControllerRules");
    registry.Register<MenuControllerAbout>("MenuControllerAbout");
    registry.Register<MenuControllerLeaderboard>("MenuControllerLeaderboard");
    registry.Register<MenuControllerAchievements>("MenuControllerAchievements");
    registry.Register<MenuControllerReplay>("MenuControllerReplay");
    registry.Register<AvatarLoader>("AvatarLoader");
    registry.Register<MenuControllerAvatarSelection>("MenuControllerAvatarSelection");
    registry.Register<MenuControllerBadgeSelection>("MenuControllerBadgeSelection");
    registry.Register<BadgesLoader>("BadgesLoader");
    registry.Register<MenuControllerPlayerProfile>("MenuControllerPlayerProfile");
    registry.Register<MatchHistoryController>("MatchHistoryController");
    registry.Register<MatchHistoryEntry>("MatchHistoryEntry");
    // This is the component type of namespace ui, not the activeRuleSet value held by
    // rules::RulesData.
    registry.Register<ActiveRuleSet>("ActiveRuleSet");
    registry.Register<RuleSetSelector>("RuleSetSelector");
    registry.Register<AccountInteractionForward>("AccountInteractionForward");
    // Its Start sends the account events at once, then again after each successful sign-in it
    // subscribes to.
    registry.Register<FireAccountManagementEvents>("FireAccountManagementEvents");
    // Finds its buttons by path beneath its own scene object, so it has to sit on the root of the
    // popup that holds them.
    registry.Register<AccountCreationPopupComponent>("AccountCreationPopupComponent");
    // Listens for "OpenAccountInfoView"; a scene has to carry it before that event is sent, or the
    // request opens nothing.
    registry.Register<AccountScreenOpener>("AccountScreenOpener");
    registry.Register<SetDisplayNameComponent>("SetDisplayNameComponent");
    registry.Register<HideAfterNameChanged>("HideAfterNameChanged");
    registry.Register<GoogleLogin>("GoogleLogin");
    registry.Register<FacebookLogin>("FacebookLogin");
}

}  // namespace ui
