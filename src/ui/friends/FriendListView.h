#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "social/FriendTypes.h"
#include "ui/friends/FriendSections.h"
#include "ui/popups/LocaKeys.h"
#include "ui/popups/PopupManager.h"

namespace social {
class FriendService;
}

namespace ui {

// The friend list panel of the main menu and the handling of every friend event: the six
// sections (invitations, online, offline, in a match, incoming and outgoing requests) with an
// entry per friend, the notices, the invitation dialog and the start of an agreed friend match.
// It keeps entries by id and looks friends up in the service each time, so nothing it holds
// outlives the friend or the scene object.
class FriendListView : public engine::Component {
  public:
    struct FriendView {
        std::string PlayFabID;
        engine::Ref<engine::SceneObject> Object;
        ViewState State = ViewState::Invisible;
        bool Used = false;
    };

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void OnDestroy() override;

    // Opens and closes the panel; while it is open the list follows every refresh.
    void Show();
    void Hide();
    bool Shown() const { return shown_; }
    void OpenSearch();

    const std::optional<std::vector<FriendView>>& Entries() const { return FriendEntries; }
    int EmptySections() const { return EmptyCounter; }

    FriendNotification RequestIncoming{"friend_notice_request_incoming", kIcon};
    FriendNotification RequestAccepted{"friend_notice_request_accepted", kIcon};
    FriendNotification RequestDeclined{"friend_notice_request_declined", kIcon};
    FriendNotification RequestOutgoing{"friend_notice_request_outgoing", kIcon};
    FriendNotification FriendRemoved{"friend_notice_removed", kIcon};
    FriendNotification InviteDeclined{"friend_notice_invite_declined", kIcon};
    LocaKeys::PopupKeys RequestFailedUnknown{"title_pop_genericError",
                                             "txt_popup_genericFriendError", "btn_confirm"};
    LocaKeys::PopupKeys AutoDeclineMatchInvite{"title_pop_friendIngame", "txt_pop_friendIngame",
                                               "btn_confirm"};

  private:
    static constexpr const char* kIcon = "Textures/ICO_Friends";

    social::FriendService* Service() const;
    void RegisterGlobal(social::FriendService& friends);
    void Recount();
    bool CreateList();
    void RefreshList();
    void CreateEntry(const social::Friend& entry);
    void RemoveEntry(std::size_t index);
    void Layout();
    void OnAction(const std::string& id, EntryAction action);
    void ConfirmRemoval(const std::string& id);
    void DataReceived(const social::Friend& entry);
    void ShowInviteDialog(social::Friend& entry);
    void InviteAnswered(social::Friend& entry, bool accepted);
    void Notice(const FriendNotification& notice, const std::string& name);
    void GenericPopup(const LocaKeys::PopupKeys& keys);
    engine::SceneObject* Container(ViewState section) const;
    int CountIn(ViewState section) const;

    std::string panel_ = "Panel";
    std::string onlineCounter_ = "Panel/OnlineCounter";
    std::string entryPrefab_ = "Prefabs/FriendEntry";
    std::array<std::string, kSectionCount> sections_{
        "Panel/Scroll/Content/Invites",  "Panel/Scroll/Content/Online",
        "Panel/Scroll/Content/Offline",  "Panel/Scroll/Content/InMatch",
        "Panel/Scroll/Content/Incoming", "Panel/Scroll/Content/Outgoing"};

    std::optional<std::vector<FriendView>> FriendEntries;
    int EmptyCounter = kSectionCount;
    engine::Ref<engine::SceneObject> InvitePopup;
    bool OwnInvite = false;
    bool shown_ = false;
    std::vector<engine::Subscription> global_;
    engine::Subscription listUpdated_, confirm_, cancel_;
};

}  // namespace ui
