/*
 * Runs the name popup with two components that share its input field. One trims and filters the
 * typed name, tests it against the word list and gives it to the account service, switching the
 * buttons as the field changes. The other fills the field with a proposed or remembered name and
 * closes the popup after a change or after a refusal that retyping cannot cure. Both listen to the
 * service from OnEnable to OnDisable, while their bindings to the widgets last from Start to
 * OnDestroy.
 */
#include "ui/account/DisplayNamePopup.h"

#include <exception>
#include <random>

#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/JsonValues.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Popups.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputField.h"
#include "settings/BoardingSetupStates.h"
#include "settings/Storage.h"
#include "ui/account/AccountAccess.h"
#include "ui/popups/PopupManager.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

using backend::PlayFabErrorCode;

// For "  Ann B " the first kept index is 2 and the last is 6, so 6 - 2 + 1 = 5 characters remain:
// "Ann B". Text without a visible character returns early, because substr would throw when started
// at npos.
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Refusals the player can correct by typing another name: the popup stays open.
bool Correctable(PlayFabErrorCode code) {
    return code == PlayFabErrorCode::InvalidParams || code == PlayFabErrorCode::NameNotAvailable ||
           code == PlayFabErrorCode::ProfaneDisplayName;
}

// Builds a localization key from the code's name in lower case: the name ProfaneDisplayName gives
// "playfab_displayname_profanedisplayname", the key Confirm uses for its own check. Codes not
// listed share one general text.
std::string NameFailedMessage(PlayFabErrorCode code) {
    switch (code) {
        case PlayFabErrorCode::InvalidParams:
        case PlayFabErrorCode::NameNotAvailable:
        // Has a text of its own, but Correctable does not include it, so the popup closes on this
        // refusal.
        case PlayFabErrorCode::InvalidPartnerResponse:
        case PlayFabErrorCode::ProfaneDisplayName: {
            std::string name(backend::ErrorCodeName(code));
            // The cast matters because tolower is undefined for negative values, which a plain
            // char can hold.
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return "playfab_displayname_" + name;
        }
        default:
            return "txt_popup_nameupdate_error_unknown";
    }
}

}  // namespace

// ---- SetDisplayNameComponent --------------------------------------------------------------

void SetDisplayNameComponent::Configure(const nlohmann::json& settings) {
    engine::ReadValue(settings, "enableSuccessPopup", EnableSuccessPopup);
}

void SetDisplayNameComponent::Start() {
    engine::SceneObject& popup = Object();
    bound_.push_back(OnClick(popup, CONFIRM, [this] { Confirm(false); }));
    bound_.push_back(OnClick(popup, AVATAR_BUTTON, [this] { Confirm(true); }));
    if (auto* input = Part<engine::InputField>(popup, PLAYER_NAME))
        bound_.push_back(
            input->onValueChanged.Subscribe([this](const std::string&) { UpdateConfirm(); }));
    // Sets the state before the first change event: with an empty field both buttons start turned
    // off.
    UpdateConfirm();
}

// Each opening adds two listeners and OnDisable clears them; otherwise every reopening would show
// the result popups one more time.
void SetDisplayNameComponent::OnEnable() {
    backend::AccountService* account = Account();
    if (!account)
        return;
    listening_.push_back(account->OnNameFailed.Subscribe(
        [this](const backend::PlayFabError& error) { NameFailed(static_cast<int>(error.Error)); }));
    listening_.push_back(account->OnNameChanged.Subscribe([this](const std::string&) {
        if (EnableSuccessPopup)
            if (PopupManager* popups = PopupManager::Instance())
                popups->GeneratePopupKeys("title_popup_nameupdate_success",
                                          "txt_popup_nameupdate_success",
                                          "btn_popup_nameupdate_success");
    }));
}

void SetDisplayNameComponent::SetConfirm(bool interactable) {
    for (const char* path : {CONFIRM, AVATAR_BUTTON})
        if (engine::SceneObject* child = Object().FindChild(path))
            if (auto* button = child->GetComponent<engine::Button>())
                button->SetInteractable(interactable);
}

// Looks at the raw text, so spaces alone turn the buttons on; Confirm does the trimming.
void SetDisplayNameComponent::UpdateConfirm() {
    auto* input = Part<engine::InputField>(Object(), PLAYER_NAME);
    SetConfirm(input && !input->Value().empty());
}

// The marker is reset first, so that an earlier click on the avatar button does not carry over to
// a plain confirmation.
void SetDisplayNameComponent::Confirm(bool toAvatarSelection) {
    settings::BoardingSetupStates::ResetNavigationMarker();
    if (toAvatarSelection)
        settings::BoardingSetupStates::NavigatedToAvatarSelection();
    // Off while the name is being handled. A refusal from the backend or a change in the field
    // turns the buttons on again.
    SetConfirm(false);
    auto* input = Part<engine::InputField>(Object(), PLAYER_NAME);
    const std::string name =
        backend::AccountService::FilterInput(Trim(input ? input->Value() : std::string()));
    // Tests the trimmed and filtered name, which is exactly what would be sent.
    if (settings::Storage::Instance().Profanity().Contains(name)) {
        engine::Log::Info("Display name holds a listed word: not sent");
        if (PopupManager* popups = PopupManager::Instance())
            popups->ShowPopUpMessage(Localized("playfab_displayname_profanedisplayname"));
        // Leaves before the avatar scene is loaded. The buttons stay off until the player edits
        // the name.
        return;
    }
    if (backend::AccountService* account = Account()) {
        try {
            account->UpdateDisplayName(name);
        } catch (const std::exception& e) {
            // An empty name after filtering: the button waits for another input.
            engine::Log::Error(e.what());
        }
    }
    // Goes on without waiting for the backend's answer to the new name.
    if (toAvatarSelection) {
        const std::string& scene = settings::Storage::Instance().AvatarSelectionScene;
        // Loaded in addition to the open scenes, and only if it is not there yet, so no second
        // copy appears.
        if (!engine::Scenes().GetScene(scene))
            engine::Scenes().LoadScene(scene, engine::LoadSceneMode::Additive);
    }
}

void SetDisplayNameComponent::NameFailed(int code) {
    const auto error = static_cast<PlayFabErrorCode>(code);
    if (PopupManager* popups = PopupManager::Instance())
        popups->GeneratePopupKeys("title_popup_nameupdate_error", NameFailedMessage(error),
                                  "btn_popup_nameupdate_error");
    // The field has not changed, so no change event would do this; the same name can be sent
    // again.
    SetConfirm(true);
}

// ---- HideAfterNameChanged -----------------------------------------------------------------

void HideAfterNameChanged::Configure(const nlohmann::json& settings) {
    engine::ReadValue(settings, "numberSuffixLength", NumberSuffixLength);
    engine::ReadValue(settings, "spacingCharacter", SpacingCharacter);
    engine::ReadValue(settings, "nameList", NameList);
}

std::string HideAfterNameChanged::ProposeName() const {
    std::random_device seed;
    std::mt19937 random(seed());
    // Nine digits is the limit because 999999999 still fits a 32-bit int and ten nines would not.
    // With 4 digits, low grows to 1000 and high becomes 9999.
    const int digits = std::clamp(NumberSuffixLength, 1, 9);
    int low = 1;
    for (int i = 1; i < digits; ++i)
        low *= 10;
    const int high = low * 10 - 1;
    std::string prefix;
    // The test also protects the range below: size() - 1 on an empty list would wrap around to a
    // huge index. Without a list, the name is just the spacing and the number.
    if (!NameList.empty())
        prefix =
            NameList[std::uniform_int_distribution<std::size_t>(0, NameList.size() - 1)(random)];
    // A single digit is drawn from 0 to 9; longer numbers start at low, so they have no leading
    // zero.
    return prefix + SpacingCharacter +
           std::to_string(std::uniform_int_distribution<int>(digits == 1 ? 0 : low, high)(random));
}

// NameValue is static and so outlives the popup. A name is proposed only while it is empty, which
// is also the case after the player cleared the field.
void HideAfterNameChanged::Start() {
    auto* input = Part<engine::InputField>(Object(), SetDisplayNameComponent::PLAYER_NAME);
    if (NameValue.empty()) {
        NameValue = ProposeName();
        engine::Log::Info("Random name: " + NameValue);
    }
    if (input) {
        input->SetText(NameValue);
        // Subscribed after SetText, since NameValue already holds the text just filled in.
        saving_ = input->onValueChanged.Subscribe([this](const std::string&) { SaveName(); });
    }
}

void HideAfterNameChanged::SaveName() {
    if (auto* input = Part<engine::InputField>(Object(), SetDisplayNameComponent::PLAYER_NAME))
        NameValue = input->Value();
}

void HideAfterNameChanged::OnEnable() {
    backend::AccountService* account = Account();
    if (!account)
        return;
    listening_.push_back(account->OnNameChanged.Subscribe([this](const std::string&) { Hide(); }));
    // After a correctable refusal the popup stays, and SetDisplayNameComponent shows the reason
    // and turns the buttons on.
    listening_.push_back(account->OnNameFailed.Subscribe([this](const backend::PlayFabError& e) {
        if (!Correctable(e.Error))
            Hide();
    }));
}

void HideAfterNameChanged::Hide() {
    if (engine::Runtime::Exists())
        engine::Runtime::Current().GetPopups().Hide(Object());
}

}  // namespace ui
