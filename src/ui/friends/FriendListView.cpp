/*
 * Keeps the scene entries in step with the friend service's list and turns service events into
 * notices, popups and the start of a match. Start subscribes for the component's lifetime, and
 * Show adds a subscription that refreshes the entries while the panel is open. RefreshList lets
 * CreateList build the list the first time and afterwards updates it friend by friend. A pressed
 * entry button reaches OnAction with the friend's id and goes on to the service. EmptyCounter
 * holds how many sections have no entry, and OwnInvite remembers which side sent the invitation
 * until it is answered.
 */
#include "ui/friends/FriendListView.h"

#include <algorithm>

#include "backend/AccountService.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/ui/Popups.h"
#include "engine/ui/UiEvents.h"
#include "rules/RuleSet.h"
#include "session/SessionServices.h"
#include "social/FriendService.h"
#include "ui/friends/FriendDialogs.h"
#include "ui/friends/FriendPrefabView.h"
#include "ui/screens/ScreenParts.h"

namespace ui {

namespace {

constexpr float kHeaderHeight = 70.0f;
constexpr float kEntryHeight = 210.0f;
constexpr float kEmptyHeight = 70.0f;
constexpr float kSectionGap = 30.0f;

void SendUiEvent(const char* name) {
    engine::Runtime::Current().GetUiEvents().Send(name);
}

// Valid for 0 to 5: the loops rely on ViewState numbering the listed sections without gaps and on
// sections_ having the same order, so 3 is InMatch in both.
ViewState SectionAt(int index) {
    return static_cast<ViewState>(index);
}

}  // namespace

// Each setting is optional, as value() falls back to the current member. The counter's path is
// stored whole and does not follow a changed panel.
void FriendListView::Configure(const nlohmann::json& settings) {
    panel_ = settings.value("panel", panel_);
    onlineCounter_ = settings.value("onlineCounter", onlineCounter_);
    entryPrefab_ = settings.value("entry", entryPrefab_);
}

// Null while no friend service exists. The pointer is fetched anew for each use and not kept in a
// member.
social::FriendService* FriendListView::Service() const {
    return social::FriendService::HasInstance() ? &social::FriendService::Instance() : nullptr;
}

// The friend service has to exist by now for its events to be handled, since nothing else calls
// RegisterGlobal. "NoFriend" goes out first as the starting state; the Recount at the end of
// RegisterGlobal corrects it when there are friends.
void FriendListView::Start() {
    SendUiEvent("NoFriend");
    SetActive(Object(), panel_, false);
    global_.push_back(OnClick(Object(), "Button_Friends", [this] { Show(); }));
    global_.push_back(OnClick(Object(), panel_ + "/Button_Close", [this] { Hide(); }));
    global_.push_back(OnClick(Object(), panel_ + "/Button_Search", [this] { OpenSearch(); }));
    if (social::FriendService* friends = Service())
        RegisterGlobal(*friends);
}

// The handlers capture this, so the subscriptions must not outlive the component.
void FriendListView::OnDestroy() {
    global_.clear();
    listUpdated_.Reset();
    confirm_.Reset();
    cancel_.Reset();
}

// OnAdded and OnInvited report what another player did; OnAdd and OnInvite report how the player's
// own request or invitation went, hence their ok flag.
void FriendListView::RegisterGlobal(social::FriendService& friends) {
    using social::Friend;
    auto& subs = global_;
    subs.push_back(
        friends.OnAdded.Subscribe([this](Friend& f) { Notice(RequestIncoming, f.DisplayName); }));
    subs.push_back(friends.OnAdd.Subscribe([this](Friend& f, bool ok) {
        ok ? Notice(RequestOutgoing, f.DisplayName) : GenericPopup(RequestFailedUnknown);
    }));
    subs.push_back(friends.OnAddAnswered.Subscribe([this](Friend& f, bool accepted) {
        Notice(accepted ? RequestAccepted : RequestDeclined, f.DisplayName);
    }));
    subs.push_back(
        friends.OnRemoved.Subscribe([this](Friend& f) { Notice(FriendRemoved, f.DisplayName); }));
    subs.push_back(friends.OnInvited.Subscribe([this](Friend& f) { ShowInviteDialog(f); }));
    subs.push_back(friends.OnInvite.Subscribe([this](Friend& f, bool ok) {
        if (!ok)
            return GenericPopup(RequestFailedUnknown);
        // Set only once the invitation has gone out. InviteAnswered needs it to put the two ids of
        // the match in the right order.
        OwnInvite = true;
        if (PopupManager* popups = PopupManager::Instance())
            popups->SetMatchmakingEvent("MatchWaiting",
                                        MatchmakingFriend{f.PlayFabId, f.DisplayName});
    }));
    subs.push_back(friends.OnInviteAnswered.Subscribe(
        [this](Friend& f, bool accepted) { InviteAnswered(f, accepted); }));
    subs.push_back(friends.OnInviteAutoDecline.Subscribe([this](Friend&) {
        if (PopupManager* popups = PopupManager::Instance())
            popups->HideMatchmaking();
        GenericPopup(AutoDeclineMatchInvite);
    }));
    // Runs with the panel closed too, so the counter stays current; the entries themselves follow
    // only through listUpdated_, which Show sets and Hide drops.
    subs.push_back(friends.OnListUpdated.Subscribe([this] { Recount(); }));
    subs.push_back(
        friends.DataQueue().OnDataReceived.Subscribe([this](Friend& f) { DataReceived(f); }));
    SendUiEvent("HasFriendOnline");
    Recount();
}

void FriendListView::Show() {
    SetActive(Object(), panel_, true);
    shown_ = true;
    if (social::FriendService* friends = Service())
        listUpdated_ = friends->OnListUpdated.Subscribe([this] { RefreshList(); });
    Recount();
    RefreshList();
}

void FriendListView::Hide() {
    SetActive(Object(), panel_, false);
    shown_ = false;
    listUpdated_.Reset();
}

void FriendListView::OpenSearch() {
    if (!engine::Runtime::Exists())
        return;
    engine::Popups& toolkit = engine::Runtime::Current().GetPopups();
    if (engine::SceneObject* popup = toolkit.Create(FriendSearch::kPopupName))
        toolkit.Show(*popup);
}

// A missing service counts as an empty list with 0 online. "EmptyAll" and "Scroll" are switched in
// opposition, so exactly one of them is active.
void FriendListView::Recount() {
    social::FriendService* friends = Service();
    const bool none = !friends || friends->GetFriendList().empty();
    SendUiEvent(none ? "NoFriend" : "HasFriend");
    SetActive(Object(), panel_ + "/EmptyAll", none);
    SetActive(Object(), panel_ + "/Scroll", !none);
    SetText(Object(), onlineCounter_,
            std::to_string(friends ? friends->OnlineCount() : 0) + " " +
                Localized("friends_online_count"));
}

// True when this call built the list (or found nothing to build it from).
bool FriendListView::CreateList() {
    social::FriendService* friends = Service();
    // Returning true also stops RefreshList, which uses the service pointer without a check of its
    // own. A false result therefore promises both a ready service and an existing FriendEntries.
    if (!friends || !friends->IsReady()) {
        SendUiEvent("NoFriend");
        EmptyCounter = kSectionCount;
        return true;
    }
    if (FriendEntries)
        return false;
    // The vector has to exist before the loop, because CreateEntry appends to it.
    FriendEntries.emplace();
    EmptyCounter = kSectionCount;
    for (const auto& [id, entry] : friends->GetFriendList())
        CreateEntry(entry);
    // CreateEntry has already announced the sections that got an entry, so only the others are
    // left to report as empty.
    for (int i = 0; i < kSectionCount; ++i)
        if (CountIn(SectionAt(i)) == 0)
            SendUiEvent(EventsOf(SectionAt(i)).empty);
    Layout();
    return true;
}

// After the first build this works by marking: an entry met in the service's list gets Used, is
// refilled or replaced, and entries left unmarked are removed before the new layout.
void FriendListView::RefreshList() {
    if (CreateList())
        return;
    social::FriendService* friends = Service();
    for (const auto& item : friends->GetFriendList()) {
        // A named copy: lambdas cannot capture a structured binding everywhere.
        const std::string id = item.first;
        const auto& entry = item.second;
        auto found = std::find_if(FriendEntries->begin(), FriendEntries->end(),
                                  [&id](const FriendView& v) { return v.PlayFabID == id; });
        // An entry can outlast its scene object. It is then dropped and built again, so that the
        // section counts stay right.
        if (found == FriendEntries->end() || !found->Object) {
            if (found != FriendEntries->end())
                RemoveEntry(found - FriendEntries->begin());
            CreateEntry(entry);
            FriendEntries->back().Used = true;
            continue;
        }
        found->Used = true;
        // The object hangs under its section's container, so a change of section means a new
        // object. If the only listed friend goes from Online to InMatch, EmptyCounter runs 5, 6, 5
        // and the events are NoFriendsOnline, NoFriend, HasFriend, HasInMatch.
        if (found->State != GetState(entry)) {
            // Erasing and appending invalidate found, so nothing may read it after this call.
            RemoveEntry(found - FriendEntries->begin());
            CreateEntry(entry);
            FriendEntries->back().Used = true;
        } else if (auto* view = found->Object->GetComponent<FriendPrefabView>()) {
            view->Fill(entry, found->State,
                       [this, id](EntryAction action) { OnAction(id, action); });
        }
    }
    // Runs backwards so that erasing an index does not shift the ones still to be visited.
    for (std::size_t i = FriendEntries->size(); i-- > 0;)
        if (!(*FriendEntries)[i].Used)
            RemoveEntry(i);
    // The marks have to be cleared here, or the next pass would keep entries of friends who have
    // left the list.
    for (FriendView& view : *FriendEntries)
        view.Used = false;
    Layout();
}

void FriendListView::CreateEntry(const social::Friend& entry) {
    const ViewState section = GetState(entry);
    // Six empty sections mean that this is the first entry to be shown, so the list as a whole
    // turns from empty to filled.
    if (EmptyCounter == kSectionCount && section != ViewState::Invisible)
        SendUiEvent("HasFriend");
    engine::SceneObject* container = Container(section);
    if (!container)
        return;
    engine::SceneObject* object = engine::Scenes().Instantiate(entryPrefab_, container);
    if (!object)
        return;
    auto* view = object->GetComponent<FriendPrefabView>();
    // Nothing refers to the new object yet, so it has to be destroyed here or it would stay in the
    // scene without an entry.
    if (!view) {
        engine::Log::Error("Prefab miss View script");
        engine::Destroy(*object);
        return;
    }
    // Recorded only after the checks above, so a failed creation changes neither the counts nor
    // the events.
    FriendEntries->push_back({entry.PlayFabId, object->Handle(), section, false});
    // Counted after the append: 1 means that this entry has just filled its section.
    if (CountIn(section) == 1) {
        SendUiEvent(EventsOf(section).filled);
        --EmptyCounter;
    }
    // The button handler keeps a copy of the id, not the friend, and OnAction passes that id to
    // the service when pressed.
    const std::string id = entry.PlayFabId;
    view->Fill(entry, section, [this, id](EntryAction action) { OnAction(id, action); });
}

void FriendListView::RemoveEntry(std::size_t index) {
    // A copy, because the state and the object are still needed after the erase. The erase comes
    // first so that CountIn below no longer includes this entry.
    const FriendView view = (*FriendEntries)[index];
    FriendEntries->erase(FriendEntries->begin() + static_cast<std::ptrdiff_t>(index));
    if (engine::SceneObject* object = view.Object.Get())
        engine::Destroy(*object);
    if (view.State == ViewState::Invisible || CountIn(view.State) != 0)
        return;
    SendUiEvent(EventsOf(view.State).empty);
    // Reaching 6 means that the last filled section has just emptied.
    if (++EmptyCounter == kSectionCount)
        SendUiEvent("NoFriend");
}

// Stacks the sections: header, then the entries or the section's empty text.
void FriendListView::Layout() {
    float y = 0.0f;
    for (int i = 0; i < kSectionCount; ++i) {
        // A section missing from the scene is skipped and takes up no height.
        engine::SceneObject* section = Object().FindChild(sections_[i]);
        if (!section)
            continue;
        const int count = CountIn(SectionAt(i));
        section->Transform().position.y = y;
        SetActive(*section, "Empty", count == 0);
        int row = 0;
        // Row positions start below the header: the first entry sits at 70, the second at 280, the
        // third at 490.
        for (const FriendView& view : *FriendEntries)
            if (view.State == SectionAt(i) && view.Object)
                view.Object->Transform().position.y = kHeaderHeight + kEntryHeight * row++;
        // With only two friends, both online, Invites takes 70 + 70 + 30 = 170, so Online starts
        // at 170. It takes 70 + 420 + 30 = 520, the next section starts at 690, and four more
        // empty ones bring the content height to 1370.
        y += kHeaderHeight + (count == 0 ? kEmptyHeight : kEntryHeight * count) + kSectionGap;
    }
    if (engine::SceneObject* content = Object().FindChild(panel_ + "/Scroll/Content"))
        content->Transform().sizeDelta.y = y;
}

engine::SceneObject* FriendListView::Container(ViewState section) const {
    // Invisible has the value 6, one past the end of sections_, so it must not reach the index
    // below. The null makes CreateEntry leave such a friend out.
    if (section == ViewState::Invisible)
        return nullptr;
    return Object().FindChild(sections_[static_cast<int>(section)] + "/Entries");
}

int FriendListView::CountIn(ViewState section) const {
    if (!FriendEntries)
        return 0;
    return static_cast<int>(
        std::count_if(FriendEntries->begin(), FriendEntries->end(),
                      [section](const FriendView& v) { return v.State == section; }));
}

void FriendListView::OnAction(const std::string& id, EntryAction action) {
    social::FriendService* friends = Service();
    if (!friends)
        return;
    switch (action) {
        // Answering an invitation makes the other player the inviter, so the flag is cleared
        // before the service is called.
        case EntryAction::AcceptInvite:
            OwnInvite = false;
            return friends->AcceptInvite(id);
        case EntryAction::DeclineInvite:
            OwnInvite = false;
            return friends->DeclineInvite(id);
        case EntryAction::InviteBrazilian:
        case EntryAction::InviteEnglish:
            // Both invite buttons end in the same Invite call, which carries only the id, so the
            // chosen rule set has to be in place before it.
            rules::RulesSetConfig::SetRuleSet(action == EntryAction::InviteEnglish
                                                  ? rules::RuleSet::English
                                                  : rules::RuleSet::Brazilian);
            return friends->Invite(id);
        case EntryAction::AcceptRequest:
            return friends->AcceptAdd(id);
        case EntryAction::DeclineRequest:
            return friends->DeclineAdd(id);
        case EntryAction::Withdraw:
            return friends->CancelAction(id);
        case EntryAction::Remove:
            return ConfirmRemoval(id);
        case EntryAction::None:
            break;
    }
    engine::Log::Warning("No trigger set");
}

void FriendListView::ConfirmRemoval(const std::string& id) {
    PopupManager* popups = PopupManager::Instance();
    social::FriendService* friends = Service();
    // Used for the name in the text only. The handlers below hold the id, since the friend may be
    // gone by the time the popup is answered.
    const social::Friend* entry = friends ? friends->GetFriend(id) : nullptr;
    if (!popups || !entry)
        return;
    popups->EnableAutoClose(true, true);
    popups->GeneratePopupTwo(Localized("friendremoval_title"),
                             entry->DisplayName + "\n" + Localized("friendremoval_text"),
                             Localized("btn_remove"), Localized("btn_cancel"));
    // The two events belong to the shared PopupManager and not to this popup, so either answer
    // drops both subscriptions. One left behind could react to the answer to a later popup.
    confirm_ = popups->PopupConfirm.Subscribe([this, id] {
        confirm_.Reset();
        cancel_.Reset();
        if (social::FriendService* service = Service(); service && service->HasFriend(id))
            service->Remove(id);
    });
    cancel_ = popups->PopupCancel.Subscribe([this] {
        confirm_.Reset();
        cancel_.Reset();
    });
}

// Updates only the rank of the friend's existing entry. Before the list is first built there is
// nothing to update, and CreateEntry will fill in the rank then.
void FriendListView::DataReceived(const social::Friend& entry) {
    if (!FriendEntries)
        return;
    for (const FriendView& view : *FriendEntries) {
        if (view.PlayFabID != entry.PlayFabId || !view.Object)
            continue;
        if (auto* prefab = view.Object->GetComponent<FriendPrefabView>())
            prefab->SetRank(entry.Rank);
        return;
    }
    engine::Log::Warning("No entry for this friend ?!");
}

void FriendListView::ShowInviteDialog(social::Friend& entry) {
    if (!engine::Runtime::Exists())
        return;
    engine::Popups& toolkit = engine::Runtime::Current().GetPopups();
    engine::SceneObject* popup = toolkit.Create(FriendListInviteSetter::kPopupName);
    if (!popup)
        return;
    // Kept so that InviteAnswered can close the dialog.
    InvitePopup = popup->Handle();
    if (auto* setter = popup->GetComponentInChildren<FriendListInviteSetter>()) {
        const std::string id = entry.PlayFabId;
        setter->Init(
            entry,
            [this, id] {
                OwnInvite = false;
                // The dialog can stay open for a while, so the friend is looked up again at the
                // moment of the answer.
                if (social::FriendService* friends = Service(); friends && friends->HasFriend(id))
                    friends->AcceptInvite(id);
            },
            [this, id] {
                OwnInvite = false;
                if (social::FriendService* friends = Service(); friends && friends->HasFriend(id))
                    friends->DeclineInvite(id);
            });
    }
    toolkit.Show(*popup);
}

void FriendListView::InviteAnswered(social::Friend& entry, bool accepted) {
    // The invitation can also be answered with the buttons of the list entry, in which case the
    // dialog may still be open.
    if (engine::SceneObject* popup = InvitePopup.Get(); popup && engine::Runtime::Exists())
        engine::Runtime::Current().GetPopups().Hide(*popup);
    InvitePopup.Reset();
    PopupManager* popups = PopupManager::Instance();
    // Read before the reset, as both the notice and the match id below depend on who invited.
    const bool own = OwnInvite;
    OwnInvite = false;
    if (!accepted) {
        if (popups)
            popups->HideMatchmaking();
        // Only the inviter hears of the decline: the player who declined knows.
        if (own)
            Notice(InviteDeclined, entry.DisplayName);
        return;
    }
    if (popups)
        popups->SetMatchmakingEvent("MatchWaiting",
                                    MatchmakingFriend{entry.PlayFabId, entry.DisplayName});
    const std::string self = backend::AccountService::HasInstance()
                                 ? backend::AccountService::Instance().GetPlayfabId().value_or("")
                                 : "";
    // The inviter's id comes first on both sides. If A invites B, A has own set and builds "A:B";
    // B has it cleared, sees A as the entry, and builds "A:B" as well.
    const std::string matchId = own ? self + ":" + entry.PlayFabId : entry.PlayFabId + ":" + self;
    if (session::SessionServices* services = Services())
        services->match->StartFriendMatch(matchId);
}

// Without a popup manager the notice is dropped silently; GenericPopup does the same.
void FriendListView::Notice(const FriendNotification& notice, const std::string& name) {
    if (PopupManager* popups = PopupManager::Instance())
        popups->GenerateFriendListPopup(notice, name);
}

void FriendListView::GenericPopup(const LocaKeys::PopupKeys& keys) {
    if (PopupManager* popups = PopupManager::Instance())
        popups->GeneratePopupKeys(keys);
}

}  // namespace ui
