#pragma once

#include <string>

#include "progression/ProfileCatalog.h"

namespace ui {

// The popup "Notification_BadgeUnlock" for the badge the finished achievement unlocks, with the
// badge's title and pictures; nothing when the achievement unlocks no badge. True when shown or
// queued.
bool ShowBadgeUnlockNotice(const progression::PlayerBadges& badges,
                           const std::string& achievementName);

}  // namespace ui
