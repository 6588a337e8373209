#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "engine/Event.h"
#include "engine/Routine.h"
#include "engine/scene/Component.h"
#include "progression/ScoreService.h"
#include "rules/RuleSet.h"
#include "ui/screens/ScreenFeeds.h"

namespace ui {

// The score leaderboard: ten rows of one rule set at a time with rank, name, score, avatar and
// badge, the rank range of the page, paging, and the countdown to the next season. Loaded over
// the main menu; closes itself.
class MenuControllerLeaderboard : public engine::Component {
  public:
    static constexpr int64_t UpdateMinTime = 120;
    static constexpr int kRows = 10;

    void Start() override;
    void OnDestroy() override;

    // A full refresh (bucket lists, own record, the page around the own row), at most once
    // every UpdateMinTime seconds; otherwise the page known already.
    void Open();
    void SetSelectedRuleSetTo(rules::RuleSet ruleSet);
    void ResetTimestamp(bool result);

    rules::RuleSet SelectedRuleSet() const { return selected_; }
    // Unix seconds of the last full refresh, shared by every opening of the screen.
    static inline int64_t LastUpdate = 0;

  private:
    void Connect();
    void UpdateButtons();
    void MetaArrived();
    void OwnArrived(bool ok);
    void ShowPage(bool ok);
    void ShowRow(int row, const progression::PlayerScore* entry);
    void ShowRank(int row, int64_t rank);
    void StartCountdown();
    bool ShowCountdown();

    LeaderboardSources sources_;
    rules::RuleSet selected_ = rules::RuleSet::Brazilian;
    enum class Refresh { None, Meta, Own } refresh_ = Refresh::None;
    int metaAnswers_ = 0;
    int64_t rankStart_ = 0;
    int64_t rankEnd_ = 0;
    // Rows whose rank waits for a bucket distribution.
    std::map<progression::RankRequest, std::vector<int>> pendingRanks_;
    engine::RoutineHandle countdown_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
