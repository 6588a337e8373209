/*
 * Looks up the badge an achievement unlocks, fills a popup with it and hands it to the engine's
 * popup queue.
 */
#include "ui/screens/BadgeUnlockNotice.h"

#include "engine/Runtime.h"
#include "engine/ui/Popups.h"
#include "ui/screens/ScreenParts.h"

namespace ui {

bool ShowBadgeUnlockNotice(const progression::PlayerBadges& badges,
                           const std::string& achievementName) {
    const std::optional<progression::PlayerBadge> badge = badges.ByAchievementName(achievementName);
    // Checked before anything is created, so an achievement without a badge leaves no unused popup
    // behind.
    if (!badge || !engine::Runtime::Exists())
        return false;
    engine::Popups& popups = engine::Runtime::Current().GetPopups();
    engine::SceneObject* popup = popups.Create("Notification_BadgeUnlock");
    if (!popup)
        return false;
    // The parts are filled before ShowOrEnqueue, since the popup may appear at once.
    SetText(*popup, "Card/Label_Name", Localized(badge->locaTitle));
    SetSprite(*popup, "Card/Badge/Backdrop", badge->spriteBadgeBackdrop);
    SetSprite(*popup, "Card/Badge/Border", badge->spriteBadgeBorder);
    SetSprite(*popup, "Card/Badge/Pin", badge->spriteBadgePin);
    popups.ShowOrEnqueue(*popup);
    return true;
}

}  // namespace ui
