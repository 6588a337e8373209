#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Event.h"
#include "progression/FirebaseConnector.h"
#include "progression/PlayerAccount.h"

namespace progression {

// What players chose to show (an avatar, a badge), per player id: read from their statistics
// record, written for the own player through a callable function. The own choice is read again
// at every login.
class PlayerChoices {
  public:
    struct Texts {
        std::string notLoggedIn;  // "<id>" in it is replaced by the player id
        std::string uploaded;
        std::string uploadFailed;
    };
    // `field` in "player_statistics/<id>", written by `function` with "ID" and `field`.
    PlayerChoices(FirebaseConnector& connector, PlayerAccount& account, std::string field,
                  std::string function, Texts texts);
    PlayerChoices(const PlayerChoices&) = delete;
    PlayerChoices& operator=(const PlayerChoices&) = delete;

    // None while nothing is known for that player.
    std::optional<nlohmann::json> Get(const std::string& playerId) const;
    void Read(const std::string& playerId);
    bool Reading(const std::string& playerId) const { return reads_.contains(playerId); }
    // A known choice (online bots, the computer, rows of the score table).
    void Put(const std::string& playerId, const nlohmann::json& value);
    // Shows the own choice at once and stores it. False without the database or a login.
    bool UploadOwn(const nlohmann::json& value);

    engine::Event<const std::string&> OnChanged;

  private:
    FirebaseConnector& connector_;
    PlayerAccount& account_;
    std::string field_;
    std::string function_;
    Texts texts_;
    std::map<std::string, nlohmann::json> cache_;
    std::set<std::string> reads_;
    engine::Subscription login_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace progression
