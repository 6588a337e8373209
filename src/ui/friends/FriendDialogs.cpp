/*
 * Drives two dialogs: one presents a match invitation with a countdown, the other looks up a
 * player by name. A search passes the local checks in StartSearch, locks the button and waits for
 * the service's event; Answered unlocks it and either reports the failure or hides the dialog. The
 * callbacks hold the component's pointer, so both classes drop their subscriptions in OnDestroy.
 */
#include "ui/friends/FriendDialogs.h"

#include "backend/AccountService.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/ui/Popups.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/Text.h"
#include "progression/TimeHelper.h"
#include "social/FriendService.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/ScreenParts.h"

namespace ui {

namespace {
constexpr const char* kName = "Card/Input_Name";
constexpr const char* kRequest = "Card/Button_Request";

social::FriendService* Friends() {
    return social::FriendService::HasInstance() ? &social::FriendService::Instance() : nullptr;
}

// Strips spaces and tabs only. For "  ab " the first kept index is 2 and the last 3, so 3 - 2 + 1
// = 2 characters remain; blank text returns before that sum.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}  // namespace

// The fraction is cut off: 180 gives 162, 25 gives 22.
int FriendListInviteSetter::CountdownStart(int inviteAliveSeconds) {
    return static_cast<int>(inviteAliveSeconds * 0.9);
}

void FriendListInviteSetter::Init(const social::Friend& entry, std::function<void()> accept,
                                  std::function<void()> decline) {
    engine::SceneObject& self = Object();
    PlayFabId = entry.PlayFabId;
    SetText(self, "Card/PlayerName", entry.DisplayName);
    // The rank and score the friend data fetch brought; unranked until it did.
    const bool ranked = entry.Rank > 0 && entry.Score >= 0;
    SetActive(self, "Card/Unranked", !ranked);
    SetActive(self, "Card/Ranked", ranked);
    if (ranked) {
        SetText(self, "Card/Ranked/PlayerRank", "#" + std::to_string(entry.Rank));
        SetText(self, "Card/Ranked/PlayerScore", std::to_string(entry.Score));
    }
    accept_ = OnClick(self, "Card/Button_Accept", std::move(accept));
    decline_ = OnClick(self, "Card/Button_Decline", std::move(decline));
    // Without the service 180 stands in, so the countdown starts at 162.
    const int alive = Friends() ? Friends()->Settings.InviteAliveTime : 180;
    engine::Text* text = Part<engine::Text>(self, "Card/CountDown");
    timer_ = StartRoutine(CountDown(
        text ? text->Handle<engine::Text>() : engine::Ref<engine::Text>(), CountdownStart(alive)));
}

engine::Routine FriendListInviteSetter::CountDown(engine::Ref<engine::Text> text, int counter) {
    for (;;) {
        // Fetched again after each wait, since the dialog may close in between; the text's
        // disappearance is what ends the loop.
        engine::Text* target = text.Get();
        if (!target)
            co_return;
        target->SetText(progression::TimeHelper::GetTimeByCounter(counter));
        co_await engine::WaitSeconds{1.0};
        --counter;
    }
}

void FriendListInviteSetter::OnDestroy() {
    accept_.Reset();
    decline_.Reset();
}

void FriendSearch::Start() {
    request_ = OnClick(Object(), kRequest, [this] { StartSearch(); });
}

void FriendSearch::OnDestroy() {
    request_.Reset();
    search_.Reset();
}

void FriendSearch::StartSearch() {
    auto* input = Part<engine::InputField>(Object(), kName);
    social::FriendService* friends = Friends();
    if (!input || !friends || !backend::AccountService::HasInstance())
        return;
    const std::string raw = input->Value();
    if (Trim(raw).empty())
        return Popup(EmptyInput);
    const std::string filtered = backend::AccountService::FilterInput(Trim(raw));
    const std::string own = backend::AccountService::Instance().GetDisplayName().value_or("");
    // The raw text is compared too, which catches the own name even where filtering alters it. An
    // unknown own name is skipped, so it cannot match an empty filter result.
    if (!own.empty() && (raw == own || filtered == own))
        return Popup(SelfInput);
    for (const auto& [id, entry] : friends->GetFriendList())
        if (entry.DisplayName == filtered)
            return Popup(AlreadyAdded);
    SetInteractable(Object(), kRequest, false);
    // Subscribed before the request goes out, so that even an immediate answer is received.
    search_ = friends->OnSearch.Subscribe(
        [this](social::Friend& entry, bool found) { Answered(entry, found); });
    friends->SearchByDisplayName(filtered);
}

void FriendSearch::Answered(const social::Friend& entry, bool found) {
    // Dropped first, so that later results on the shared event do not reach this dialog.
    search_.Reset();
    engine::Log::Info("Player search: " + entry.DisplayName +
                      " result: " + (found ? "True" : "False"));
    SetInteractable(Object(), kRequest, true);
    if (!found)
        return Popup(NotFound);
    if (engine::Runtime::Exists())
        engine::Runtime::Current().GetPopups().Hide(Object());
}

void FriendSearch::Popup(const LocaKeys::PopupKeys& keys) {
    if (PopupManager* popups = PopupManager::Instance())
        popups->GeneratePopupKeys(keys);
}

}  // namespace ui
