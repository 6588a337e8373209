/*
 * Stands in for the player account in the service tests: LogIn() sets the id before it raises the
 * login event, so a handler that asks for PlayerId() already sees the new player, and an empty id
 * means signed out.
 */
#pragma once

#include <string>

#include "progression/PlayerAccount.h"

namespace progression::test {

// A login the test switches by hand.
class FakeAccount : public PlayerAccount {
  public:
    FakeAccount() = default;
    explicit FakeAccount(std::string playerId) : id(std::move(playerId)) {}

    bool IsLoggedIn() const override { return !id.empty(); }
    std::string PlayerId() const override { return id; }
    std::string DisplayName() const override { return name; }
    engine::Event<bool>& OnLogin() override { return onLogin; }

    void LogIn(const std::string& playerId) {
        id = playerId;
        onLogin.Raise(true);
    }

    std::string id;
    std::string name = "Tester";
    engine::Event<bool> onLogin;
};

}  // namespace progression::test
