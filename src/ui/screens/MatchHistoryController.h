#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "rules/Types.h"

namespace ui {

// The list of the last online matches, newest first, over the main menu: one row per record
// from the template of its result, a placeholder while there is none. It follows the history
// while shown: a match stored meanwhile (here or on another device) shows at once. A match
// whose game record is kept here opens a panel: replay it, copy it as PDN, save it as a file.
class MatchHistoryController : public engine::Component {
  public:
    static constexpr const char* SceneName = "MatchHistory";
    static constexpr int kRowHeight = 150;

    // The row templates, as settings.
    std::string WinPrefab = "Prefabs/MatchHistoryWin";
    std::string LosePrefab = "Prefabs/MatchHistoryLose";
    std::string DrawPrefab = "Prefabs/MatchHistoryDraw";

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void OnDestroy() override;

    // The template of a result: 1 lost, 2 won, anything else a draw.
    const std::string& PrefabFor(rules::GameEnd result) const;
    // Builds the rows again from the service's list.
    void Rebuild();
    // The panel of a kept record (`about` names the match), and its three actions.
    void ShowRecordPanel(const std::filesystem::path& record, const std::string& about);
    void ReplayRecord();
    void CopyRecord();
    void SaveRecord();

  private:
    std::filesystem::path chosen_;
    std::vector<engine::Subscription> subscriptions_;
    engine::Subscription following_;
};

}  // namespace ui
