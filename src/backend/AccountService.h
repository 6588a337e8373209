#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "backend/AccountData.h"
#include "backend/AccountDialogs.h"
#include "backend/CloudFunctions.h"
#include "backend/DeviceIdProvider.h"
#include "backend/PlayFabApi.h"
#include "backend/PlayFabCommand.h"
#include "backend/PlayFabService.h"
#include "backend/SignInPlatforms.h"
#include "engine/Event.h"

namespace backend {

// The player's backend account while the game runs: the silent device login at start, e-mail
// accounts (attach, log in, recover), giving up the device's account, the display name. Every
// backend step goes through the command queue; outcomes are the events below and popups.
// Only one account operation runs at a time. Main thread only.
class AccountService {
  public:
    enum class ThirdPartyStates { None = 0, Google = 1, Facebook = 2, PlayFab = 3 };

    AccountService(PlayFabService& queue, const DeviceIdProvider& device, AccountDialogs& dialogs);
    AccountService(const AccountService&) = delete;
    AccountService& operator=(const AccountService&) = delete;

    // The service of the running program, once installed.
    static AccountService& Instance();
    static bool HasInstance();
    static void Install(std::unique_ptr<AccountService> service);

    // ---- Events
    engine::Event<bool> OnLogin;
    engine::Event<const std::string&> OnNameChanged;
    engine::Event<const PlayFabError&> OnNameFailed;
    engine::Event<bool> OnPlayFabRegister;
    engine::Event<> OnPlayFabRegisterFail;
    engine::Event<bool> OnPlayFabLogin;
    engine::Event<bool> OnFacebookLogin;
    engine::Event<bool> OnGoogleLogin;
    engine::Event<bool> OnPlayFabReset;
    engine::Event<bool> OnUnlinkDevice;

    // ---- Popup localization keys
    std::string NameUpdateErrorTitle = "title_popup_nameupdate_error";
    std::string NameUpdateErrorButton = "btn_popup_nameupdate_error";
    std::string NameUpdateErrorUnknownDescription = "txt_popup_nameupdate_error_unknown";
    std::string NameUpdateSuccessTitle = "title_popup_nameupdate_success";
    std::string NameUpdateSuccessMessage = "txt_popup_nameupdate_success";
    std::string NameUpdateSuccessButton = "btn_popup_nameupdate_success";
    std::string RegisterErrorTitle = "title_popup_registration_error";
    std::string RegisterErrorButton = "btn_popup_registration_error";
    std::string RegisterErrorShortMailaddress = "txt_popup_register_error_unknown";
    std::string RegisterErrorUnknownMessage = "txt_popup_register_error_unknown";
    std::string RegisterErrorUsernameLengthMessage = "txt_pop_acc_usernamelength";
    std::string RegisterErrorPasswordLengthMessage = "txt_pop_acc_passlength";
    std::string RebindAccountTitle = "title_popup_rebind";
    std::string RebindAccountMessage = "txt_popup_rebind";
    std::string RebindAccountButtonYes = "btn_popup_rebind_yes";
    std::string RebindAccountButtonNo = "btn_popup_rebind_no";
    std::string AccountAlreadyLinkedTitle = "title_popup_accountalreadylinked_error";
    std::string AccountAlreadyLinkedMessage = "txt_popup_accountalreadylinked_error";
    std::string AccountAlreadyLinkedButton = "btn_popup_accountalreadylinked_error";
    std::string RelinkAccountTitle = "title_popup_relink";
    std::string RelinkAccountMessage = "txt_popup_relink";
    std::string RelinkAccountButtonYes = "btn_popup_relink_yes";
    std::string RelinkAccountButtonNo = "btn_popup_relink_no";
    std::string LinkAccountTitle = "title_popup_link";
    std::string LinkAccountMessage = "txt_popup_link";
    std::string LinkAccountButtonYes = "btn_popup_link_yes";
    std::string LinkAccountButtonNo = "btn_popup_link_no";
    std::string AccountSelectionTitle = "title_popup_account_selection";
    std::string AccountSelectionMessage = "txt_popup_account_selection";
    std::string AccountSelectionButtonNew = "btn_popup_account_selection_new";
    std::string AccountSelectionButtonOld = "btn_popup_account_selection_old";
    static constexpr const char* OneButtonTemplate = "Template";
    static constexpr const char* TwoButtonTemplate = "Template2";

    // ---- Queries
    bool IsLoggedIn() const { return ActiveLogin.has_value(); }
    bool HasActiveRequest() const {
        return ActiveRequest != nullptr || PartyState != ThirdPartyStates::None;
    }
    bool IsPlayFabLinked() const { return IsLoggedIn() && LinkStatePlayFab; }
    bool IsFacebookLinked() const { return IsLoggedIn() && LinkStateFacebook; }
    bool IsGoogleLinked() const { return IsLoggedIn() && LinkStateGoogle; }
    bool AnyLinked() const {
        return IsLoggedIn() && (LinkStatePlayFab || LinkStateFacebook || LinkStateGoogle);
    }
    const std::optional<AccountData>& GetData() const { return ActiveLogin; }
    std::optional<std::string> GetDisplayName() const;
    std::optional<std::string> GetPlayerId() const;
    std::optional<std::string> GetPlayfabId() const;
    std::string GetDeviceID() const { return device_.GetDevice().DeviceId; }
    ThirdPartyStates GetPartyState() const { return PartyState; }

    // ---- Operations (preconditions throw the exceptions of PlayFabExceptions.h)
    void Login();
    void LoginPlayFab(const std::string& Password, const std::string& Username,
                      const std::string& Email);
    void ResetPlayFab(const std::string& Email);
    void UnlinkDevice();
    void UpdateDisplayName(const std::string& newName);
    void RegisterAccount(const std::string& Email, const std::string& Password,
                         const std::string& Username);

    // Keeps printable ASCII and the German umlauts and ß; drops every other character.
    static std::string FilterInput(std::string_view RawInput);

    // Where a changed display name is reported besides OnNameChanged (the score service): the
    // PlayFab id and the new name.
    void SetNameReporter(std::function<void(const std::string&, const std::string&)> reporter) {
        nameReporter_ = std::move(reporter);
    }

    // ---- Google and Facebook sign-in (ThirdPartySignIn.cpp)
    // The platforms behind the two sign-ins; none: Google sign-in fails, Facebook is refused.
    void SetSignInPlatforms(GoogleSignIn* google, FacebookSdk* facebook) {
        google_ = google;
        facebook_ = facebook;
    }
    // Where analytics profile events go ("profile_signedup_facebook").
    void SetAnalyticsReporter(std::function<void(const std::string&)> reporter) {
        analyticsReporter_ = std::move(reporter);
    }
    void LoginGoogle();
    void LoginFacebook();

    // ---- Shared with the Google and Facebook sign-in flows
    // Raises the sign-in event of PartyState with `success`, then returns to idle.
    void EndSignInFlow(bool success);
    void AnalyseAccountState();
    // The account belongs to this device (its Android, iOS or custom id is the device's id).
    bool IsDeviceBound(const AccountData& account) const;

    std::optional<AccountData> ActiveLogin;
    std::shared_ptr<PlayFabCommand> ActiveRequest;
    bool LinkStateGoogle = false;
    bool LinkStateFacebook = false;
    bool LinkStatePlayFab = false;
    ThirdPartyStates PartyState = ThirdPartyStates::None;
    std::shared_ptr<LoginResult> LoginCache;
    std::optional<AuthenticationContext> ContextCache;

  private:
    void SendDeviceLogin();
    void LoginSucceeded(const PlayFabCommand::Result& result);
    void RequestDefaultProfile(std::shared_ptr<LoginResult> login);
    void PlayFabLoginSucceeded(const PlayFabCommand::Result& result);
    void AskRebind();
    void FinishPlayFabLogin(bool openAccountInfo);
    void RegisterPopup(const std::string& messageKey);

    // The Google and Facebook flow, step by step.
    void ContinueThirdParty(bool success);
    ThirdPartyCredential PartyCredential() const;
    ThirdPartyTypes PartyType() const;
    void ThirdPartyLoggedIn(const PlayFabCommand::Result& result);
    void ThirdPartyLoginFailed(const PlayFabError& error);
    void AskAccountSelection();
    void AskRebindToOther();
    void BindDeviceToOther();
    void AdoptOtherAccount();
    void SendLinkRequest(bool force, bool openAccountInfo);
    void LinkFailed(const PlayFabError& error);
    void AskRelink();
    void SetLinkState(bool value);
    // Ends a Google or Facebook flow; unless the other account was adopted, the backend client
    // is set back to the session it had before the provider's login.
    void EndThirdParty(bool success);
    void RestoreContext();

    PlayFabService& queue_;
    const DeviceIdProvider& device_;
    AccountDialogs& dialogs_;
    std::function<void(const std::string&, const std::string&)> nameReporter_;
    std::function<void(const std::string&)> analyticsReporter_;
    GoogleSignIn* google_ = nullptr;
    FacebookSdk* facebook_ = nullptr;
    bool adoptedOther_ = false;
    engine::Subscription relogSubscription_;
};

}  // namespace backend
