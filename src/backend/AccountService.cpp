/*
 * Runs the player's account through the PlayFab queue: device login, e-mail login with an optional
 * device rebind, registration, password recovery, unlinking and renaming. An operation checks its
 * preconditions, stores its command in ActiveRequest and queues it; the final callback clears
 * ActiveRequest and raises the matching event, so operations do not overlap. ActiveLogin holds the
 * account, and the link states are derived from it. Errors flagged as retry leave ActiveRequest
 * set, so the service stays busy until the final answer. The callbacks capture this, so the
 * service must outlive its queued commands.
 */
#include "backend/AccountService.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "backend/AccountCommands.h"
#include "backend/CastHelper.h"
#include "backend/PlayFabExceptions.h"
#include "engine/Log.h"

namespace backend {

namespace {

// A function-local static is built on first use, so the owner exists however early another static
// object asks for it.
std::unique_ptr<AccountService>& Installed() {
    static std::unique_ptr<AccountService> instance;
    return instance;
}

// One UTF-8 character starting at `i`: its code point (or none for a malformed byte) and its
// length in bytes.
std::pair<std::optional<char32_t>, std::size_t> DecodeUtf8(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80)
        return {lead, 1};
    // The lead byte tells the length: 0xC3 gives 2, 0xE2 gives 3, and a stray continuation byte
    // (0x80 to 0xBF) gives 0.
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    // Stray continuation bytes, sequences cut off by the end of the text and leads from 0xF8 up
    // count as one malformed byte. The returned length is never 0, so the callers' loops always
    // advance.
    if (length == 0 || i + length > text.size() || lead >= 0xF8)
        return {std::nullopt, 1};
    // The shift leaves just the lead's payload bits. For "ü" (C3 BC) the mask is 0x7F >> 2 = 0x1F,
    // which gives 3; the loop then makes (3 << 6) | 0x3C = 0xFC, the code point of ü.
    char32_t cp = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // Only the lead byte is given up here, so decoding resumes at the very next byte: C3 41
        // loses C3 but keeps the "A".
        if ((next & 0xC0) != 0x80)
            return {std::nullopt, 1};
        cp = (cp << 6) | (next & 0x3F);
    }
    return {cp, length};
}

// Characters as typed, as the length rules count them.
std::size_t CharacterCount(std::string_view text) {
    std::size_t count = 0;
    // "grüß" takes 6 bytes but counts as 4 characters. A malformed byte counts as one.
    for (std::size_t i = 0; i < text.size(); i += DecodeUtf8(text, i).second)
        ++count;
    return count;
}

// Printable ASCII plus the German umlauts and ß. Control characters, other accented letters and
// emoji are refused.
bool KeptByFilter(char32_t cp) {
    if (cp >= 0x20 && cp <= 0x7E)
        return true;
    switch (cp) {
        case U'ü':
        case U'Ü':
        case U'ö':
        case U'Ö':
        case U'ä':
        case U'Ä':
        case U'ß':
            return true;
        default:
            return false;
    }
}

const char* TrueFalse(bool flag) {
    return flag ? "True" : "False";
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char may hold.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

AccountService::AccountService(PlayFabService& queue, const DeviceIdProvider& device,
                               AccountDialogs& dialogs)
    : queue_(queue), device_(device), dialogs_(dialogs) {}

// Throws when nothing is installed, so code that may run without the service asks HasInstance
// first.
AccountService& AccountService::Instance() {
    if (!Installed())
        throw std::logic_error("AccountService is not installed");
    return *Installed();
}
bool AccountService::HasInstance() {
    return Installed() != nullptr;
}
void AccountService::Install(std::unique_ptr<AccountService> service) {
    // The assignment destroys any earlier service. A null pointer leaves none installed, after
    // which Instance throws.
    Installed() = std::move(service);
}

std::optional<std::string> AccountService::GetDisplayName() const {
    if (!ActiveLogin)
        return std::nullopt;
    return ActiveLogin->Profile.DisplayName;
}
std::optional<std::string> AccountService::GetPlayerId() const {
    if (!ActiveLogin)
        return std::nullopt;
    return ActiveLogin->Profile.PlayerId;
}
std::optional<std::string> AccountService::GetPlayfabId() const {
    if (!ActiveLogin)
        return std::nullopt;
    return ActiveLogin->PlayfabID;
}

// Copies the kept characters in their original UTF-8 bytes and drops the rest without a
// substitute: "Jörg", a tab and "✓" become "Jörg". Input made up only of refused characters comes
// back empty.
std::string AccountService::FilterInput(std::string_view RawInput) {
    std::string out;
    out.reserve(RawInput.size());
    for (std::size_t i = 0; i < RawInput.size();) {
        auto [cp, length] = DecodeUtf8(RawInput, i);
        if (cp && KeptByFilter(*cp))
            out.append(RawInput.substr(i, length));
        i += length;
    }
    return out;
}

// ---- Device login -----------------------------------------------------------------------

void AccountService::Login() {
    // Misuse throws here and raises no OnLogin, so a caller that merely listens for the event
    // would wait in vain.
    if (IsLoggedIn())
        throw AlreadyLoggedinException("Cant login while active login exist");
    if (HasActiveRequest())
        throw ActiveRequestException("There is already an request");
    SendDeviceLogin();
}

// Separate from Login because UnlinkDevice calls it while the old ActiveLogin and the finished
// unlink command are still set, a state that Login refuses.
void AccountService::SendDeviceLogin() {
    engine::Log::Info("Start Login request");
    const DeviceIdentity device = device_.GetDevice();
    auto command = std::make_shared<DeviceLogin>();
    command->DeviceId = device.DeviceId;
    command->DeviceModel = device.Model;
    command->OperatingSystem = device.OperatingSystem;
    command->UserSuccess = [this](const PlayFabCommand::Result& result) { LoginSucceeded(result); };
    command->UserErrorCallback = [this](const PlayFabError&, bool retry) {
        if (retry) {
            engine::Log::Info("Failed to login -> retry");
            return;
        }
        engine::Log::Info("Failed to login -> END");
        ActiveRequest.reset();
        OnLogin.Raise(false);
    };
    // Stored before queuing. If the queue answered at once and this came second, the finished
    // command would stay in ActiveRequest and block later operations.
    ActiveRequest = command;
    queue_.Request(command);
}

// A login that carries a profile is complete and is stored at once. One without goes on to
// RequestDefaultProfile; ActiveRequest is not cleared in between, so no other operation can slip
// in.
void AccountService::LoginSucceeded(const PlayFabCommand::Result& result) {
    auto login = CastHelper::Get<LoginResult>(result);
    if (!login) {
        engine::Log::Error("Null result from login");
        ActiveRequest.reset();
        OnLogin.Raise(false);
        return;
    }
    engine::Log::Info("Successfully loggedin into PlayFab");
    engine::Log::Info("PlayFabID: " + login->PlayFabId);
    if (login->InfoResultPayload && login->InfoResultPayload->PlayerProfile) {
        ActiveLogin.emplace(*login);
        // The request is cleared and the link states are refreshed before the event, so an OnLogin
        // handler sees the finished state and may start another request.
        ActiveRequest.reset();
        AnalyseAccountState();
        OnLogin.Raise(true);
        return;
    }
    RequestDefaultProfile(std::move(login));
}

// Fetches the account information for a login that came without a profile. The login is stored
// only once that answer arrives; if it fails, the login is dropped and OnLogin reports false. The
// callback shares ownership of the login result, which keeps it alive until then.
void AccountService::RequestDefaultProfile(std::shared_ptr<LoginResult> login) {
    engine::Log::Info("Request default profile structure");
    auto command = std::make_shared<GetProfile>();
    command->PlayFabId = login->PlayFabId;
    auto discard = [this] {
        ActiveRequest.reset();
        engine::Log::Error("Failed to get profile -> invalid account login -> discard");
        OnLogin.Raise(false);
    };
    command->UserSuccess = [this, login, discard](const PlayFabCommand::Result& result) {
        auto info = CastHelper::Get<GetAccountInfoResult>(result);
        if (!info)
            return discard();
        // AccountData takes the account information from this payload, so one is created when the
        // login had none.
        if (!login->InfoResultPayload)
            login->InfoResultPayload.emplace();
        login->InfoResultPayload->AccountInfo = info->AccountInfo;
        ActiveLogin.emplace(*login, PlayerProfileModel{});
        ActiveRequest.reset();
        AnalyseAccountState();
        OnLogin.Raise(true);
    };
    command->UserErrorCallback = [discard](const PlayFabError&, bool retry) {
        if (!retry)
            discard();
    };
    ActiveRequest = command;
    queue_.Request(command);
}

// The link states are cached copies, so this has to run again whenever ActiveLogin is replaced. A
// PlayFab link is recognized by a non-empty user name, the other two by the presence of their
// info.
void AccountService::AnalyseAccountState() {
    if (!ActiveLogin) {
        engine::Log::Error("Failed to analyse account state -> no data");
        return;
    }
    const auto& account = ActiveLogin->Account;
    LinkStatePlayFab = !account.Username.empty();
    LinkStateFacebook = account.FacebookInfo.has_value();
    LinkStateGoogle = account.GoogleInfo.has_value();
    engine::Log::Info(std::string("Account State: PlayFab( ") + TrueFalse(LinkStatePlayFab) +
                      " ), Google( " + TrueFalse(LinkStateGoogle) + " ), Facebook( " +
                      TrueFalse(LinkStateFacebook) + " )");
}

// The same id is compared with the account's Android, iOS and custom id, and one match is enough.
// An empty id is rejected first, as it could otherwise match an empty stored one.
bool AccountService::IsDeviceBound(const AccountData& account) const {
    const std::string id = GetDeviceID();
    if (id.empty())
        return false;
    const auto& a = account.Account;
    return (a.AndroidDeviceInfo && a.AndroidDeviceInfo->AndroidDeviceId == id) ||
           (a.IosDeviceInfo && a.IosDeviceInfo->IosDeviceId == id) ||
           (a.CustomIdInfo && a.CustomIdInfo->CustomId == id);
}

// PartyState picks the event, so it is reset only after the raise; with None nothing is raised.
// Handlers run while ActiveRequest is still set, unlike in the device login, so one that starts
// another request from inside the event still finds the service busy.
void AccountService::EndSignInFlow(bool success) {
    switch (PartyState) {
        case ThirdPartyStates::PlayFab:
            OnPlayFabLogin.Raise(success);
            break;
        case ThirdPartyStates::Facebook:
            OnFacebookLogin.Raise(success);
            break;
        case ThirdPartyStates::Google:
            OnGoogleLogin.Raise(success);
            break;
        case ThirdPartyStates::None:
            break;
    }
    ActiveRequest.reset();
    PartyState = ThirdPartyStates::None;
    LoginCache.reset();
}

// ---- E-mail login -----------------------------------------------------------------------

void AccountService::LoginPlayFab(const std::string& Password, const std::string& Username,
                                  const std::string& Email) {
    // Input refused here gets a popup only; OnPlayFabLogin is not raised.
    if (Username.empty() && Email.empty()) {
        return dialogs_.ShowMessage(RegisterErrorTitle, RegisterErrorUsernameLengthMessage,
                                    RegisterErrorButton, OneButtonTemplate);
    }
    if (Password.empty()) {
        return dialogs_.ShowMessage(RegisterErrorTitle, RegisterErrorPasswordLengthMessage,
                                    RegisterErrorButton, OneButtonTemplate);
    }
    if (HasActiveRequest())
        throw ActiveRequestException("There is already an request");

    // Set only after the checks have passed, so a refused call does not mark a sign-in as running.
    PartyState = ThirdPartyStates::PlayFab;
    auto command = std::make_shared<LoginWithPlayFab>();
    // E-mail and user name pass the same filter as in RegisterAccount, so they match what was
    // registered. The password goes out as typed in both places.
    command->Email = FilterInput(Email);
    command->Username = FilterInput(Username);
    command->Password = Password;
    command->UserSuccess = [this](const PlayFabCommand::Result& result) {
        PlayFabLoginSucceeded(result);
    };
    command->UserErrorCallback = [this](const PlayFabError&, bool retry) {
        if (retry)
            return;
        engine::Log::Info("PlayFab login failed -> wrong login credentials ?");
        EndSignInFlow(false);
    };
    ActiveRequest = command;
    queue_.Request(command);
}

// The new account replaces the current one before the rebind question is asked, so the player
// stays in it whatever the answer. ActiveRequest keeps the finished login command while the
// question is open, which holds off other operations.
void AccountService::PlayFabLoginSucceeded(const PlayFabCommand::Result& result) {
    auto login = CastHelper::Get<LoginResult>(result);
    if (!login) {
        engine::Log::Error("Null result from login");
        return EndSignInFlow(false);
    }
    engine::Log::Info("PlayFab login success -> used as new account");
    ActiveLogin.emplace(*login);
    AnalyseAccountState();
    if (IsDeviceBound(*ActiveLogin))
        return FinishPlayFabLogin(true);
    AskRebind();
}

// "Yes" links this device to the new account and then finishes the login; "no" finishes it at
// once, leaves the link alone and does not open the account view.
void AccountService::AskRebind() {
    dialogs_.AskQuestion(
        RebindAccountTitle, RebindAccountMessage, RebindAccountButtonYes, RebindAccountButtonNo,
        TwoButtonTemplate,
        [this] {
            const DeviceIdentity device = device_.GetDevice();
            auto command = std::make_shared<BindDevice>();
            command->DeviceId = device.DeviceId;
            command->DeviceModel = device.Model;
            command->OperatingSystem = device.OperatingSystem;
            command->UserSuccess = [this](const PlayFabCommand::Result&) {
                engine::Log::Info("Service was successful linked to account");
                FinishPlayFabLogin(true);
            };
            command->UserErrorCallback = [this](const PlayFabError&, bool retry) {
                if (retry)
                    return;
                engine::Log::Info("Failed to bind device to account");
                // A failed link still finishes as a success, because the login itself stands and
                // only the device link is missing.
                FinishPlayFabLogin(true);
            };
            // Takes the place of the login command, so the service stays busy until the link is
            // answered.
            ActiveRequest = command;
            queue_.Request(command);
        },
        [this] { FinishPlayFabLogin(false); });
}

// Listeners hear OnLogin first, then OnPlayFabLogin through EndSignInFlow. The view event comes
// last, when the request is already cleared.
void AccountService::FinishPlayFabLogin(bool openAccountInfo) {
    OnLogin.Raise(true);
    EndSignInFlow(true);
    if (openAccountInfo)
        dialogs_.SendInterfaceEvent("OpenAccountInfoView");
}

// ---- Registration -----------------------------------------------------------------------

void AccountService::RegisterPopup(const std::string& messageKey) {
    dialogs_.ShowMessage(RegisterErrorTitle, messageKey, RegisterErrorButton, OneButtonTemplate);
}

void AccountService::RegisterAccount(const std::string& Email, const std::string& Password,
                                     const std::string& Username) {
    // Characters are counted, not bytes: the password "grüßen" has 6 characters in 8 bytes and
    // just meets the minimum.
    const std::size_t passwordLength = CharacterCount(Password);
    const std::size_t usernameLength = CharacterCount(Username);
    std::optional<std::string> refusal;
    // Only the first failing rule is reported, in the order e-mail, password, user name. With the
    // first two in order, "bob" is refused because 3 is below 4.
    if (Email.empty()) {
        refusal = RegisterErrorShortMailaddress;
    } else if (passwordLength < 6 || passwordLength > 100) {
        refusal = RegisterErrorPasswordLengthMessage;
    } else if (usernameLength < 4 || usernameLength > 20) {
        refusal = RegisterErrorUsernameLengthMessage;
    }
    if (refusal) {
        RegisterPopup(*refusal);
        OnPlayFabRegisterFail.Raise();
        return;
    }
    // The popup and the event come before the throw, so the interface is informed even if the
    // caller swallows the exception. Bad input above is reported without one.
    if (!IsLoggedIn()) {
        RegisterPopup(RegisterErrorUnknownMessage);
        OnPlayFabRegisterFail.Raise();
        throw NotLoggedinException("You cant register without loggedin account");
    }
    if (HasActiveRequest()) {
        RegisterPopup(RegisterErrorUnknownMessage);
        OnPlayFabRegisterFail.Raise();
        throw ActiveRequestException("Active request ongoing");
    }

    // The namespace is needed because inside this class the bare name finds the member function.
    // The same goes for ResetPlayFab below.
    auto command = std::make_shared<backend::RegisterAccount>();
    command->accountEmail = FilterInput(Email);
    command->accountPassword = Password;
    command->accountUsername = FilterInput(Username);
    // The address is copied into the handler. Capturing the command instead would make it own
    // itself through its own callback and never be freed.
    command->UserSuccess = [this,
                            email = command->accountEmail](const PlayFabCommand::Result& result) {
        auto registered = CastHelper::Get<AddUsernamePasswordResult>(result);
        const std::string username = registered ? registered->Username : std::string();
        engine::Log::Info("Registration completed: " + username);
        // The stored account is patched in place, which saves fetching it again.
        if (ActiveLogin) {
            auto& account = ActiveLogin->Account;
            account.Username = username;
            if (!account.PrivateInfo)
                account.PrivateInfo.emplace();
            account.PrivateInfo->Email = email;
        }
        // Set directly instead of through AnalyseAccountState, which would report no link if the
        // result was null and the user name therefore empty.
        LinkStatePlayFab = true;
        ActiveRequest.reset();
        OnPlayFabRegister.Raise(true);
    };
    command->UserErrorCallback = [this](const PlayFabError& error, bool retry) {
        if (retry)
            return;
        ActiveRequest.reset();
        OnPlayFabRegister.Raise(false);
        std::string message = RegisterErrorUnknownMessage;
        switch (error.Error) {
            case PlayFabErrorCode::InvalidParams:
            case PlayFabErrorCode::InvalidEmailAddress:
            case PlayFabErrorCode::EmailAddressNotAvailable:
            case PlayFabErrorCode::InvalidUsername:
            case PlayFabErrorCode::InvalidPassword:
                // Builds the message key from the error's name: InvalidPassword gives
                // playfab_accountcreation_invalidpassword. A code added to this group needs a
                // localized text under its own key.
                message = "playfab_accountcreation_" + Lower(ErrorCodeName(error.Error));
                break;
            // Logged only; the player sees the general message.
            case PlayFabErrorCode::AccountAlreadyLinked:
                engine::Log::Error("you already have an account");
                break;
            default:
                break;
        }
        RegisterPopup(message);
    };
    ActiveRequest = command;
    queue_.Request(command);
}

// ---- Password reset ---------------------------------------------------------------------

void AccountService::ResetPlayFab(const std::string& Email) {
    // No login is required, since a player who has lost the password may have none.
    if (Email.empty())
        throw ArgumentException("User is null or empty", "Email");
    if (HasActiveRequest())
        throw ActiveRequestException("There is already an request");
    auto command = std::make_shared<backend::ResetPlayFab>();
    command->Email = FilterInput(Email);
    command->UserSuccess = [this](const PlayFabCommand::Result&) {
        engine::Log::Info("Reset PlayFab success -> email send");
        // Outside a sign-in PartyState is None, so this raises nothing and merely clears the
        // request before OnPlayFabReset.
        EndSignInFlow(true);
        OnPlayFabReset.Raise(true);
    };
    command->UserErrorCallback = [this](const PlayFabError&, bool retry) {
        if (retry)
            return;
        engine::Log::Info("Failed to reset PlayFab -> not found?!");
        EndSignInFlow(false);
        OnPlayFabReset.Raise(false);
    };
    ActiveRequest = command;
    queue_.Request(command);
}

// ---- Giving up the device account -------------------------------------------------------

void AccountService::UnlinkDevice() {
    // Refusals are reported through the event instead of an exception, unlike in Login.
    if (!IsLoggedIn()) {
        engine::Log::Info("Cant unlink when not linked to account");
        OnUnlinkDevice.Raise(false);
        return;
    }
    if (HasActiveRequest()) {
        engine::Log::Info("Has active request");
        OnUnlinkDevice.Raise(false);
        return;
    }
    engine::Log::Info("Start Unlink device");
    auto command = std::make_shared<DeviceUnlink>();
    command->DeviceId = GetDeviceID();
    command->UserSuccess = [this](const PlayFabCommand::Result&) {
        engine::Log::Info("Successfully unlinked device from account -> new account");
        // Subscribed before the login is sent, so even an immediate answer is caught, and dropped
        // on the first one, so later logins do not raise OnUnlinkDevice again. The event reports
        // true even when the relog fails, because the unlink itself succeeded.
        relogSubscription_ = OnLogin.Subscribe([this](bool success) {
            relogSubscription_.Reset();
            if (!success)
                engine::Log::Error("Failed to relog with new account -> restart require");
            OnUnlinkDevice.Raise(true);
        });
        // The device id no longer belongs to an account, so this login, which asks for account
        // creation, makes a new one.
        SendDeviceLogin();
    };
    command->UserErrorCallback = [this](const PlayFabError&, bool retry) {
        if (retry) {
            engine::Log::Info("Unlink failed -> retry");
            return;
        }
        engine::Log::Info("Failed to unlink device");
        ActiveRequest.reset();
        OnUnlinkDevice.Raise(false);
    };
    ActiveRequest = command;
    queue_.Request(command);
}

// ---- Display name -----------------------------------------------------------------------

void AccountService::UpdateDisplayName(const std::string& newName) {
    if (newName.empty())
        throw ArgumentException("Invalid string value", "value");
    if (!IsLoggedIn()) {
        throw NotLoggedinException("You cant update display name without loggedin account");
    }
    // The call is dropped silently: neither OnNameChanged nor OnNameFailed follows.
    if (HasActiveRequest())
        return;
    auto command = std::make_shared<UpdateName>();
    command->Name = FilterInput(newName);
    command->UserSuccess = [this, sent = command->Name](const PlayFabCommand::Result& result) {
        auto stored = CastHelper::Get<UpdateUserTitleDisplayNameResult>(result);
        // The name the server reports wins; the filtered name that was sent is used only when the
        // answer has none.
        const std::string name =
            stored && !stored->DisplayName.empty() ? stored->DisplayName : sent;
        engine::Log::Info("Updated display name to " + name);
        if (ActiveLogin)
            ActiveLogin->Profile.DisplayName = name;
        ActiveRequest.reset();
        // The reporter is optional and runs before OnNameChanged, so it has been told by the time
        // listeners react.
        if (nameReporter_ && ActiveLogin)
            nameReporter_(ActiveLogin->PlayfabID, name);
        OnNameChanged.Raise(name);
    };
    command->UserErrorCallback = [this](const PlayFabError& error, bool retry) {
        if (retry)
            return;
        // Cleared before the event, so a handler may send another name right away.
        ActiveRequest.reset();
        OnNameFailed.Raise(error);
    };
    ActiveRequest = command;
    queue_.Request(command);
}

}  // namespace backend
