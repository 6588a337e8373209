/*
 * Each Execute turns the command's fields into one client API request and passes it two callbacks
 * from the base class, Succeeded for the expected result type and Failed. An empty device id,
 * missing login names or an unknown provider goes to FailWithoutRequest, and nothing is sent.
 * Registration, recovery, rename and profile commands send their fields as they are. The type
 * given to Succeeded has to match what the issuer reads back; AccountService, for example, asks
 * CastHelper for a LoginResult after a login.
 */
#include "backend/AccountCommands.h"

#include "backend/PlayFabApi.h"

namespace backend {

void DeviceLogin::Execute() {
    if (DeviceId.empty())
        return FailWithoutRequest("No device id to log in with");
    LoginWithAndroidDeviceIDRequest request;
    request.AndroidDeviceId = DeviceId;
    request.AndroidDevice = DeviceModel;
    request.OS = OperatingSystem;
    // An unknown device gets a new account. The login that follows AccountService::UnlinkDevice
    // relies on this.
    request.CreateAccount = true;
    Api().LoginWithAndroidDeviceID(request, Succeeded<LoginResult>(), Failed());
}

void LoginWithPlayFab::Execute() {
    // E-mail wins when both names are set; the user name is then ignored.
    if (!Email.empty()) {
        Api().LoginWithEmailAddress({Email, Password}, Succeeded<LoginResult>(), Failed());
    } else if (!Username.empty()) {
        Api().LoginWithPlayFab({Username, Password}, Succeeded<LoginResult>(), Failed());
    } else {
        FailWithoutRequest("Neither e-mail nor user name to log in with");
    }
}

void LoginWithThirdParty::Execute() {
    // Both known providers return from inside the switch, so only a value outside the enumerators
    // reaches the failure below. Leaving out a default case lets the compiler warn when a provider
    // is added.
    switch (Type) {
        case ThirdPartyTypes::Google:
            return Api().LoginWithGoogleAccount({AccessToken, false, Nonce},
                                                Succeeded<LoginResult>(), Failed());
        case ThirdPartyTypes::Facebook:
            return Api().LoginWithFacebook({AccessToken, false, Nonce}, Succeeded<LoginResult>(),
                                           Failed());
    }
    FailWithoutRequest("Unknown sign-in type");
}

void LinkThirdParty::Execute() {
    switch (Type) {
        case ThirdPartyTypes::Google:
            // The initializer is positional: token, force flag, nonce. Token and nonce are both
            // strings, so swapping them would still compile.
            return Api().LinkGoogleAccount({AccessToken, ForceBind, Nonce},
                                           Succeeded<EmptyResult>(), Failed());
        case ThirdPartyTypes::Facebook:
            return Api().LinkFacebookAccount({AccessToken, ForceBind, Nonce},
                                             Succeeded<EmptyResult>(), Failed());
    }
    FailWithoutRequest("Unknown sign-in type");
}

void UnlinkThirdParty::Execute() {
    switch (Type) {
        case ThirdPartyTypes::Google:
            return Api().UnlinkGoogleAccount(Succeeded<EmptyResult>(), Failed());
        case ThirdPartyTypes::Facebook:
            return Api().UnlinkFacebookAccount(Succeeded<EmptyResult>(), Failed());
    }
    FailWithoutRequest("Unknown sign-in type");
}

void BindDevice::Execute() {
    if (DeviceId.empty())
        return FailWithoutRequest("No device id to link");
    // The last value is the force flag: the device moves to this account even when it is linked to
    // another.
    Api().LinkAndroidDeviceID({DeviceId, DeviceModel, OperatingSystem, true},
                              Succeeded<EmptyResult>(), Failed());
}

void DeviceUnlink::Execute() {
    if (DeviceId.empty())
        return FailWithoutRequest("No device id to unlink");
    Api().UnlinkAndroidDeviceID({DeviceId}, Succeeded<EmptyResult>(), Failed());
}

void RegisterAccount::Execute() {
    Api().AddUsernamePassword({accountEmail, accountPassword, accountUsername},
                              Succeeded<AddUsernamePasswordResult>(), Failed());
}

void ResetPlayFab::Execute() {
    Api().SendAccountRecoveryEmail({Email}, Succeeded<EmptyResult>(), Failed());
}

void UpdateName::Execute() {
    Api().UpdateUserTitleDisplayName({Name}, Succeeded<UpdateUserTitleDisplayNameResult>(),
                                     Failed());
}

void GetProfile::Execute() {
    GetAccountInfoRequest request;
    request.PlayFabId = PlayFabId;
    Api().GetAccountInfo(request, Succeeded<GetAccountInfoResult>(), Failed());
}

}  // namespace backend
