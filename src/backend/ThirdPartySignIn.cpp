// Google and Facebook sign-in: tells apart an identity no account has (link it), one another
// account has (switch to it, perhaps moving this device's binding, or keep the current account)
// and one whose account is this device's.
#include <stdexcept>

#include "backend/AccountCommands.h"
#include "backend/AccountService.h"
#include "backend/CastHelper.h"
#include "backend/PlayFabExceptions.h"
#include "engine/Log.h"

namespace backend {

// The flow fields are reset before anything can call ContinueThirdParty, because its failure path
// ends in EndThirdParty, which reads adoptedOther_ and ContextCache. A missing Google platform
// ends the flow as a failed sign-in, whereas LoginFacebook throws.
void AccountService::LoginGoogle() {
    if (HasActiveRequest())
        throw ActiveRequestException("There is already an request");
    PartyState = ThirdPartyStates::Google;
    adoptedOther_ = false;
    ContextCache.reset();  // taken afresh below; an older one must not be set back
    if (!google_)
        return ContinueThirdParty(false);
    if (google_->IsAuthenticated())
        return ContinueThirdParty(true);
    google_->Authenticate([this](bool success) { ContinueThirdParty(success); });
}

// Both checks come before the first assignment, so a throw leaves PartyState and the cached
// context as they were.
void AccountService::LoginFacebook() {
    if (!facebook_ || !facebook_->IsInitialized())
        throw std::runtime_error("Facebook SDK not initialized");
    if (HasActiveRequest())
        throw ActiveRequestException("There is already an request");
    PartyState = ThirdPartyStates::Facebook;
    adoptedOther_ = false;
    ContextCache.reset();  // taken afresh below; an older one must not be set back
    facebook_->LogInWithReadPermissions(
        {"public_profile", "email"}, [this](const FacebookLoginResult& result) {
            if (!result.Error.empty()) {
                // The error text only: the raw result may carry tokens.
                engine::Log::Error("Facebook login failed: " + result.Error);
                return ContinueThirdParty(false);
            }
            // A cancelled login has no error text but takes the same failure path as an error.
            ContinueThirdParty(!result.Cancelled);
        });
}

// PartyState picks the provider, so it must be set before this is called. The login and each link
// request ask for the credential anew instead of keeping a copy. Throws when the state names
// neither provider or the matching platform is missing.
ThirdPartyCredential AccountService::PartyCredential() const {
    if (PartyState == ThirdPartyStates::Google && google_)
        return google_->GetServerAuthCode();
    if (PartyState == ThirdPartyStates::Facebook && facebook_)
        return facebook_->CurrentAccessToken();
    throw std::logic_error("Invalid PlayState null");
}

ThirdPartyTypes AccountService::PartyType() const {
    if (PartyState == ThirdPartyStates::Google)
        return ThirdPartyTypes::Google;
    if (PartyState == ThirdPartyStates::Facebook)
        return ThirdPartyTypes::Facebook;
    throw std::logic_error("Invalid PartyState");
}

// Common second half of both sign-ins: tries to log in with the provider's identity. The answer
// decides the rest: ThirdPartyLoggedIn when an account has this identity, ThirdPartyLoginFailed
// when the request finally fails.
void AccountService::ContinueThirdParty(bool success) {
    if (!success) {
        engine::Log::Error("third party login failed");
        return EndThirdParty(false);
    }
    // Saved before the login is sent, because a successful login moves the API to the other
    // account's session. RestoreContext needs this copy to bring the current account back.
    ContextCache = queue_.Api().GetAuthenticationContext();
    const ThirdPartyCredential credential = PartyCredential();
    auto command = std::make_shared<LoginWithThirdParty>();
    command->AccessToken = credential.Token;
    command->Nonce = credential.Nonce;
    command->Type = PartyType();
    command->UserSuccess = [this](const PlayFabCommand::Result& result) {
        ThirdPartyLoggedIn(result);
    };
    // With retry set the service will send the command again, so the flow waits; only the final
    // failure moves it on.
    command->UserErrorCallback = [this](const PlayFabError& error, bool retry) {
        if (!retry)
            ThirdPartyLoginFailed(error);
    };
    // Stored before the request is queued: should a callback run inside Request and start the next
    // command, a later assignment here would overwrite that newer one.
    ActiveRequest = command;
    queue_.Request(command);
}

// AccountNotFound is the useful failure: no account has this identity, so it can be linked to the
// current one. Other codes end the flow.
void AccountService::ThirdPartyLoginFailed(const PlayFabError& error) {
    if (error.Error != PlayFabErrorCode::AccountNotFound) {
        engine::Log::Error("Failed to login with third party server");
        return EndThirdParty(false);
    }
    engine::Log::Info("third party service has no associated account -> auto link");
    // If the current account is already linked to this provider, it must be to a different
    // identity, since this one belongs to nobody. The old link then has to go first, and AskRelink
    // asks the player about it.
    const bool linked =
        PartyState == ThirdPartyStates::Google ? LinkStateGoogle : LinkStateFacebook;
    if (linked)
        return AskRelink();
    SendLinkRequest(false, false);
}

// Runs with the API already in the session of the identity's account. If that account is bound to
// this device there is nothing to choose, and the flow ends as a success with the earlier context
// set back. Otherwise the player picks between the two accounts.
void AccountService::ThirdPartyLoggedIn(const PlayFabCommand::Result& result) {
    auto login = CastHelper::Get<LoginResult>(result);
    if (!login) {
        engine::Log::Error("Null result from login");
        return EndThirdParty(false);
    }
    const AccountData other(*login);
    const auto& device = other.Account.AndroidDeviceInfo;
    // The check for an empty device id keeps a device without one from matching an account whose
    // stored id is empty too.
    if (device && !GetDeviceID().empty() && device->AndroidDeviceId == GetDeviceID()) {
        engine::Log::Info("You already bounded to this account");
        return EndThirdParty(true);
    }
    // Kept until the player has answered; AdoptOtherAccount makes it the active login.
    LoginCache = std::move(login);
    AskAccountSelection();
}

// The first answer moves on to the other account, the second keeps the current one and links the
// identity to it. That link is not forced: if the backend reports the identity as claimed,
// LinkFailed asks again before taking it from the other account.
void AccountService::AskAccountSelection() {
    dialogs_.AskQuestion(
        AccountSelectionTitle, AccountSelectionMessage, AccountSelectionButtonNew,
        AccountSelectionButtonOld, TwoButtonTemplate,
        [this] {
            engine::Log::Info("Request permission for binding device to new account");
            AskRebindToOther();
        },
        [this] {
            // The link is the current account's, so its session goes back first.
            RestoreContext();
            SendLinkRequest(false, true);
        });
}

// The player has already chosen the other account, so both answers lead to AdoptOtherAccount.
// Saying no only skips binding this device to it, while saying yes adopts it once the binding has
// succeeded.
void AccountService::AskRebindToOther() {
    dialogs_.AskQuestion(
        RebindAccountTitle, RebindAccountMessage, RebindAccountButtonYes, RebindAccountButtonNo,
        TwoButtonTemplate,
        [this] {
            engine::Log::Info("Got permission to bind");
            BindDeviceToOther();
        },
        [this] {
            engine::Log::Info("Cancel -> stop bind");
            AdoptOtherAccount();
        });
}

// Must run before any RestoreContext: the API still holds the other account's session, and that is
// the account the device is to be bound to.
void AccountService::BindDeviceToOther() {
    const DeviceIdentity device = device_.GetDevice();
    auto command = std::make_shared<BindDevice>();
    command->DeviceId = device.DeviceId;
    command->DeviceModel = device.Model;
    command->OperatingSystem = device.OperatingSystem;
    command->UserSuccess = [this](const PlayFabCommand::Result&) {
        engine::Log::Info("Bind successful");
        AdoptOtherAccount();
    };
    command->UserErrorCallback = [this](const PlayFabError&, bool retry) {
        if (retry)
            return;
        engine::Log::Error("Failed to bind ?!");
        // adoptedOther_ is still false here, so a failed binding also brings the previous
        // account's session back.
        EndThirdParty(false);
    };
    ActiveRequest = command;
    queue_.Request(command);
}

// Makes the cached login the active one. ActiveLogin is replaced before the account state is
// analysed and OnLogin is raised, so both work on the new account. adoptedOther_ has to be set
// before EndThirdParty, which would otherwise put the old session back over the new one.
void AccountService::AdoptOtherAccount() {
    if (LoginCache)
        ActiveLogin.emplace(*LoginCache);
    else
        engine::Log::Error("No Login data ?");
    adoptedOther_ = LoginCache != nullptr;
    AnalyseAccountState();
    OnLogin.Raise(true);
    EndThirdParty(true);
    dialogs_.SendInterfaceEvent("OpenAccountInfoView");
}

// Links the provider's identity to the account whose session the API holds, so callers coming from
// the other account must restore the context first. With force set, the request asks to take the
// identity even from an account that has it. openAccountInfo matters only on success.
void AccountService::SendLinkRequest(bool force, bool openAccountInfo) {
    const ThirdPartyCredential credential = PartyCredential();
    auto command = std::make_shared<LinkThirdParty>();
    command->AccessToken = credential.Token;
    command->Nonce = credential.Nonce;
    command->ForceBind = force;
    command->Type = PartyType();
    command->UserSuccess = [this, openAccountInfo](const PlayFabCommand::Result&) {
        engine::Log::Info("Service was successful linked to account");
        // SetLinkState chooses its flag by PartyState, so it runs before the flow is ended.
        SetLinkState(true);
        EndThirdParty(true);
        if (openAccountInfo)
            dialogs_.SendInterfaceEvent("OpenAccountInfoView");
    };
    command->UserErrorCallback = [this](const PlayFabError& error, bool retry) {
        if (!retry)
            LinkFailed(error);
    };
    ActiveRequest = command;
    queue_.Request(command);
}

// Only a claimed identity keeps the flow going, since the player can settle it by agreeing to a
// forced link. A forced request that fails comes back through here as well.
void AccountService::LinkFailed(const PlayFabError& error) {
    switch (error.Error) {
        case PlayFabErrorCode::LinkedAccountAlreadyClaimed:
            engine::Log::Info("Third party service already linked to other account");
            return dialogs_.AskQuestion(
                LinkAccountTitle, LinkAccountMessage, LinkAccountButtonYes, LinkAccountButtonNo,
                TwoButtonTemplate,
                [this] {
                    engine::Log::Info("Got permission to link");
                    SendLinkRequest(true, false);
                },
                [this] {
                    engine::Log::Info("link cancel");
                    EndThirdParty(false);
                });
        case PlayFabErrorCode::AccountAlreadyLinked:
            engine::Log::Info("Account already linked to service");
            // The message takes no answer callback, so the flow ends right after it is shown.
            dialogs_.ShowMessage(AccountAlreadyLinkedTitle, AccountAlreadyLinkedMessage,
                                 AccountAlreadyLinkedButton, OneButtonTemplate);
            return EndThirdParty(false);
        default:
            engine::Log::Error("Failed to link with third party service " +
                               std::string(ErrorCodeName(error.Error)));
            return EndThirdParty(false);
    }
}

// Replaces the account's link in two requests: the old identity is unlinked, and only when that
// has succeeded is the new one linked. Refusing leaves the old link in place.
void AccountService::AskRelink() {
    dialogs_.AskQuestion(
        RelinkAccountTitle, RelinkAccountMessage, RelinkAccountButtonYes, RelinkAccountButtonNo,
        TwoButtonTemplate,
        [this] {
            engine::Log::Info("Got permission to relink");
            auto command = std::make_shared<UnlinkThirdParty>();
            command->Type = PartyType();
            command->UserSuccess = [this](const PlayFabCommand::Result&) {
                engine::Log::Info("Unlink third party service success");
                // Cleared before the new link is requested, so that the flag is already right if
                // that request fails.
                SetLinkState(false);
                SendLinkRequest(false, false);
            };
            command->UserErrorCallback = [this](const PlayFabError&, bool retry) {
                if (retry)
                    return;
                engine::Log::Error("Failed to unlink ?!");
                EndThirdParty(false);
            };
            ActiveRequest = command;
            queue_.Request(command);
        },
        [this] {
            engine::Log::Info("relink cancel");
            EndThirdParty(false);
        });
}

// Records the link for the provider of the current flow. ThirdPartyLoginFailed reads these flags
// to choose between linking at once and asking to relink.
void AccountService::SetLinkState(bool value) {
    if (PartyState == ThirdPartyStates::Google) {
        LinkStateGoogle = value;
    } else if (PartyState == ThirdPartyStates::Facebook) {
        LinkStateFacebook = value;
        if (analyticsReporter_)
            analyticsReporter_("profile_signedup_facebook");
    }
}

// Does nothing when no context was saved, as when the provider's sign-in failed before
// ContinueThirdParty took one. The copy is kept, so the path that keeps the current account can
// restore it before linking and again at the end.
void AccountService::RestoreContext() {
    if (ContextCache)
        queue_.Api().SetAuthenticationContext(*ContextCache);
}

// The flow's endings, good or bad, come through here. The earlier session goes back unless the
// other account was adopted, and this must happen before the cache is emptied. The next flow saves
// its own context in ContinueThirdParty.
void AccountService::EndThirdParty(bool success) {
    if (!adoptedOther_)
        RestoreContext();
    adoptedOther_ = false;
    ContextCache.reset();  // taken afresh below; an older one must not be set back
    EndSignInFlow(success);
}

}  // namespace backend
