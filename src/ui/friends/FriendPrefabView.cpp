/*
 * Fills one friend entry and wires its buttons. The section passed to Fill decides through
 * ActionsOf which buttons show and what they report to the callback, while SetRank can also be
 * called alone when only the rank has changed.
 */
#include "ui/friends/FriendPrefabView.h"

#include "engine/widgets/Button.h"
#include "ui/screens/PlayerProfilePublicService.h"
#include "ui/screens/ProfileLoaders.h"
#include "ui/screens/ScreenParts.h"

namespace ui {

void FriendPrefabView::Fill(const social::Friend& entry, ViewState section,
                            std::function<void(EntryAction)> onAction) {
    PlayFabID = entry.PlayFabId;
    engine::SceneObject& self = Object();
    SetText(self, "NameLabel", entry.DisplayName);
    SetRank(entry.Rank);
    if (auto* avatar = Part<AvatarLoader>(self, "Avatar"))
        avatar->InitializePlayerId(entry.PlayFabId);
    if (auto* badge = Part<BadgesLoader>(self, "Badge"))
        badge->InitializePlayerId(entry.PlayFabId);
    // The picture opens the friend's profile.
    profileClick_ = OnClick(self, "Avatar", [id = entry.PlayFabId, name = entry.DisplayName] {
        OpenPlayerProfile(id, name);
    });
    // An Online entry uses three buttons; an OutgoingRequest gives Withdraw, None, None and so
    // shows ButtonOne alone.
    const std::array<EntryAction, 3> actions = ActionsOf(section);
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const EntryAction action = actions[i];
        SetActive(self, kButtons[i], action != EntryAction::None);
        // Fill runs again on entries already shown, so the previous click handler is dropped first
        // and a button that is now hidden keeps none.
        clicks_[i].Reset();
        if (action == EntryAction::None)
            continue;
        SetTextKey(self, std::string(kButtons[i]) + "/Label", LabelKeyOf(action));
        clicks_[i] = OnClick(self, kButtons[i], [onAction, action] { onAction(action); });
    }
}

void FriendPrefabView::SetRank(int64_t rank) {
    const bool unranked = rank <= 0;
    SetText(Object(), "RankLabel",
            unranked ? Localized("line_rank_unranked") : "#" + std::to_string(rank));
}

}  // namespace ui
