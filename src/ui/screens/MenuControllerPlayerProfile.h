#pragma once

#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "rules/RuleSet.h"

namespace progression {
struct PlayerStatistics;
}

namespace ui {

// The player profile over the main menu: avatar, badge, name, score and rank in both rule sets,
// and the statistics table per opponent kind (wins only for other players; for the own profile
// also draws, defeats and the totals, with the buttons to the match history and the avatar
// choice). Shows the player selected in PlayerProfilePublicService; closes itself.
class MenuControllerPlayerProfile : public engine::Component {
  public:
    void Start() override;
    void OnDestroy() override;

    // Shows the selected player (again).
    void Show();
    const std::string& ActivePlayfabID() const { return activePlayfabId_; }
    bool IsOwn() const { return own_; }

  private:
    void Connect();
    void Listen();
    void ShowName();
    void ShowStandings();
    void ShowStanding(rules::RuleSet ruleSet, int score, int rank);
    void ShowStatistics();
    void ShowCounters(const progression::PlayerStatistics* record);

    std::string activePlayfabId_;
    std::string activeName_;
    bool own_ = false;
    std::vector<engine::Subscription> buttons_;
    // What the shown player's data arrives through.
    std::vector<engine::Subscription> listening_;
};

}  // namespace ui
