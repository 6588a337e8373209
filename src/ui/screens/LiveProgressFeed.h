#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "progression/AvatarService.h"
#include "progression/ScoreService.h"
#include "ui/screens/ScreenFeeds.h"

namespace ui {

// Scores and ranks from the score service. Ranks are asked for as scores become known and kept
// per score and rule set, so a screen only ever shows the rank of the score it shows.
class LiveProgressFeed final : public ProgressFeed {
  public:
    // `avatars` (may be null) answers whether the own avatar is still the default one.
    explicit LiveProgressFeed(progression::ScoreService& scores,
                              progression::AvatarService* avatars = nullptr);

    int PlayerScore(rules::RuleSet ruleSet) const override;
    int PlayerRank(rules::RuleSet ruleSet) const override;
    using ProgressFeed::OpponentRank;
    using ProgressFeed::OpponentScore;
    int OpponentScore(const std::string& playFabId, rules::RuleSet ruleSet) const override;
    int OpponentRank(const std::string& playFabId, rules::RuleSet ruleSet) const override;
    void Refresh(const std::string& opponentId) override;
    bool AvatarIsDefault() const override;
    void PickRandomAvatar() override;

  private:
    int RankOf(int64_t score, rules::RuleSet ruleSet) const;
    void AskRank(int64_t score, rules::RuleSet ruleSet);
    void AskRanks();
    void Changed();

    progression::ScoreService& scores_;
    progression::AvatarService* avatars_;
    std::set<std::string> opponents_;
    std::map<progression::RankRequest, int64_t> ranks_;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
