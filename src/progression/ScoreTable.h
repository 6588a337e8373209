#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "progression/FirebaseConnector.h"
#include "progression/PlayerScore.h"
#include "progression/ScoreService.h"
#include "rules/RuleSet.h"

namespace progression {

// Pages of the score table of one rule set at a time, highest score first. A page is bounded by
// an entry string: paging down starts at the lowest row shown, so that row opens the next page
// again; paging up ends at the highest.
class ScoreTable {
  public:
    static constexpr int EntriesPerPage = 10;
    static constexpr const char* MAX_VALUE = "99999_";

    ScoreTable(FirebaseConnector& connector, ScoreService& scores);
    ScoreTable(const ScoreTable&) = delete;
    ScoreTable& operator=(const ScoreTable&) = delete;

    void FirstPage(rules::RuleSet ruleSet);
    void NextPage(rules::RuleSet ruleSet);
    void PrevPage(rules::RuleSet ruleSet);
    // The page that ends with the own row; the first page while the own entry is unknown.
    void PlayerPage(rules::RuleSet ruleSet);
    // The page at the current bound again, unless a request runs.
    void UpdateLeaderboard(rules::RuleSet ruleSet);

    const std::vector<PlayerScore>& GetUserScores(rules::RuleSet ruleSet) const;
    bool IsPagingForward() const { return isForward_; }

    engine::Event<rules::RuleSet, bool> OnLeaderboardUpdate;

  private:
    void RequestBelow(rules::RuleSet ruleSet, const std::string& bound);
    void RequestAbove(rules::RuleSet ruleSet, const std::string& bound);
    void Send(rules::RuleSet ruleSet, const DatabaseQuery& query, const std::string& bound);
    void Arrived(rules::RuleSet ruleSet, const DatabaseResult& result);

    FirebaseConnector& connector_;
    ScoreService& scores_;
    std::string currentMax_ = MAX_VALUE;
    bool isForward_ = false;
    bool running_ = false;
    std::map<rules::RuleSet, std::vector<PlayerScore>> pages_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace progression
