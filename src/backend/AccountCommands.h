#pragma once

#include <string>

#include "backend/CloudFunctions.h"
#include "backend/PlayFabCommand.h"

// The commands of the account service: logins, links, registration, recovery, names.
namespace backend {

// Logs in with the device, creating the account on first use.
class DeviceLogin : public PlayFabCommand {
  public:
    DeviceLogin() { Priority = ExecutionPriority::High; }
    std::string DeviceId;
    std::string DeviceModel;
    std::string OperatingSystem;
    std::string_view ClassName() const override { return "DeviceLogin"; }
    void Execute() override;
};

// E-mail login when Email is set, else user-name login; with neither nothing is sent.
class LoginWithPlayFab : public PlayFabCommand {
  public:
    std::string Email;
    std::string Username;
    std::string Password;
    std::string_view ClassName() const override { return "LoginWithPlayFab"; }
    void Execute() override;
};

// The token is the provider's ID token; the server checks it carries Nonce.
class LoginWithThirdParty : public PlayFabCommand {
  public:
    std::string AccessToken;
    std::string Nonce;
    ThirdPartyTypes Type = ThirdPartyTypes::Google;
    std::string_view ClassName() const override { return "LoginWithThirdParty"; }
    void Execute() override;
};

class LinkThirdParty : public PlayFabCommand {
  public:
    std::string AccessToken;
    std::string Nonce;
    bool ForceBind = false;
    ThirdPartyTypes Type = ThirdPartyTypes::Google;
    std::string_view ClassName() const override { return "LinkThirdParty"; }
    void Execute() override;
};

class UnlinkThirdParty : public PlayFabCommand {
  public:
    ThirdPartyTypes Type = ThirdPartyTypes::Google;
    std::string_view ClassName() const override { return "UnlinkThirdParty"; }
    void Execute() override;
};

// Force-links this device to the logged-in account.
class BindDevice : public PlayFabCommand {
  public:
    std::string DeviceId;
    std::string DeviceModel;
    std::string OperatingSystem;
    std::string_view ClassName() const override { return "BindDevice"; }
    void Execute() override;
};

class DeviceUnlink : public PlayFabCommand {
  public:
    DeviceUnlink() { Priority = ExecutionPriority::High; }
    std::string DeviceId;
    std::string_view ClassName() const override { return "DeviceUnlink"; }
    void Execute() override;
};

// Adds e-mail, user name and password to the logged-in account.
class RegisterAccount : public PlayFabCommand {
  public:
    std::string accountEmail;
    std::string accountPassword;
    std::string accountUsername;
    std::string_view ClassName() const override { return "RegisterAccount"; }
    void Execute() override;
};

// Sends the account recovery mail.
class ResetPlayFab : public PlayFabCommand {
  public:
    std::string Email;
    std::string_view ClassName() const override { return "ResetPlayFab"; }
    void Execute() override;
};

class UpdateName : public PlayFabCommand {
  public:
    std::string Name;  // the new display name
    std::string_view ClassName() const override { return "UpdateName"; }
    void Execute() override;
};

// The account information of a PlayFab id.
class GetProfile : public PlayFabCommand {
  public:
    std::string PlayFabId;
    std::string_view ClassName() const override { return "GetProfile"; }
    void Execute() override;
};

}  // namespace backend
