/*
 * Pages through the leaderboard of a rule set, highest score first. Each paging call moves the
 * shared bound currentMax_ to an entry string and asks Firebase for the rows on one side of it;
 * Arrived filters and sorts the answer, replaces that rule set's page and raises
 * OnLeaderboardUpdate. The next and previous pages are derived from the page now held, so they
 * build on an answer having arrived.
 */
#include "progression/ScoreTable.h"

#include <algorithm>

#include "engine/Log.h"

namespace progression {

ScoreTable::ScoreTable(FirebaseConnector& connector, ScoreService& scores)
    : connector_(connector), scores_(scores) {}

void ScoreTable::FirstPage(rules::RuleSet ruleSet) {
    currentMax_ = MAX_VALUE;
    RequestBelow(ruleSet, currentMax_);
}

void ScoreTable::NextPage(rules::RuleSet ruleSet) {
    // The last row is the lowest, so its entry becomes the new upper bound. Firebase bounds are
    // inclusive, which makes that row appear again at the top of the next page.
    const std::vector<PlayerScore>& page = GetUserScores(ruleSet);
    if (!page.empty())
        currentMax_ = page.back().FullScore(ruleSet);
    RequestBelow(ruleSet, currentMax_);
}

void ScoreTable::PrevPage(rules::RuleSet ruleSet) {
    const std::vector<PlayerScore>& page = GetUserScores(ruleSet);
    if (!page.empty())
        currentMax_ = page.front().FullScore(ruleSet);
    RequestAbove(ruleSet, currentMax_);
}

// Puts the own entry at the top of the page. Without an own record nothing is requested and no
// event follows; an empty entry, as after a submission not yet read back, shows the first page.
void ScoreTable::PlayerPage(rules::RuleSet ruleSet) {
    const std::optional<PlayerScore>& own = scores_.GetPlayerUserScore();
    if (!own)
        return;
    const std::string& entry = own->FullScore(ruleSet);
    currentMax_ = entry.empty() ? MAX_VALUE : entry;
    RequestBelow(ruleSet, currentMax_);
}

void ScoreTable::UpdateLeaderboard(rules::RuleSet ruleSet) {
    // A refresh gives way to a read under way; the paging calls do not check this.
    if (!running_)
        RequestBelow(ruleSet, currentMax_);
}

// Returns a shared empty list before the first page, so callers always get a valid reference.
const std::vector<PlayerScore>& ScoreTable::GetUserScores(rules::RuleSet ruleSet) const {
    static const std::vector<PlayerScore> none;
    auto found = pages_.find(ruleSet);
    return found == pages_.end() ? none : found->second;
}

void ScoreTable::RequestBelow(rules::RuleSet ruleSet, const std::string& bound) {
    DatabaseQuery query;
    query.OrderBy = ScoreField(ruleSet);
    query.EndAt = bound;
    // Firebase sorts ascending, so the last entries up to the bound are the highest ones not above
    // it.
    query.LimitToLast = EntriesPerPage;
    isForward_ = false;
    Send(ruleSet, query, bound);
}

void ScoreTable::RequestAbove(rules::RuleSet ruleSet, const std::string& bound) {
    DatabaseQuery query;
    query.OrderBy = ScoreField(ruleSet);
    query.StartAt = bound;
    // The first entries from the bound upwards are the nearest ones above, not the top of the
    // whole board.
    query.LimitToFirst = EntriesPerPage;
    isForward_ = true;
    Send(ruleSet, query, bound);
}

void ScoreTable::Send(rules::RuleSet ruleSet, const DatabaseQuery& query,
                      const std::string& bound) {
    if (!connector_.IsInited()) {
        engine::Log::Warning("Not initialized");
        OnLeaderboardUpdate.Raise(ruleSet, false);
        return;
    }
    engine::Log::Info("Update leaderbaord with limit: " + bound);
    running_ = true;
    connector_.Database().Read(
        "all_scores", query,
        [weak = std::weak_ptr<int>(alive_), this, ruleSet](DatabaseResult result) {
            if (!weak.lock())
                return;
            // Reset before Arrived, so a listener can call UpdateLeaderboard from the event.
            running_ = false;
            Arrived(ruleSet, result);
        });
}

void ScoreTable::Arrived(rules::RuleSet ruleSet, const DatabaseResult& result) {
    std::vector<PlayerScore> rows;
    if (result.Ok && result.Value.is_object()) {
        for (const auto& [id, record] : result.Value.items()) {
            // Rows without an entry of this rule set sort below every score: none to show.
            std::optional<PlayerScore> row = ParsePlayerScore(id, record);
            if (IsValidPlayerId(id) && row && !row->FullScore(ruleSet).empty())
                rows.push_back(std::move(*row));
        }
    }
    // A failed read, an answer that is no object and one without usable rows all end here, and the
    // page shown before stays.
    if (rows.empty()) {
        engine::Log::Info("Leaderboard request end with empty");
        OnLeaderboardUpdate.Raise(ruleSet, false);
        return;
    }
    // The answer's members carry no order: entry strings order it, highest first.
    std::sort(rows.begin(), rows.end(), [ruleSet](const PlayerScore& a, const PlayerScore& b) {
        if (a.FullScore(ruleSet) != b.FullScore(ruleSet))
            return a.FullScore(ruleSet) > b.FullScore(ruleSet);
        // Equal entries fall back to the id, which keeps their order the same from one answer to
        // the next.
        return a.PlayerID > b.PlayerID;
    });
    pages_[ruleSet] = std::move(rows);
    OnLeaderboardUpdate.Raise(ruleSet, true);
}

}  // namespace progression
