#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Event.h"
#include "engine/scene/Component.h"
#include "progression/Match.h"

namespace ui {

// One row of the match history: the opponent's avatar, badge and name, the colour played, the
// rule set, how long ago and on which date; its button opens the opponent's profile, and a
// match with a record kept here has a button for its game.
class MatchHistoryEntry : public engine::Component {
  public:
    // The localization keys of a match's age, as settings.
    std::string Time1HourKey = "matchhistory_timesince_recent";
    std::string Time25HourKey = "matchhistory_timesince_today";
    std::string Time8DaysKey = "matchhistory_timesince_week";
    std::string Time31DaysKey = "matchhistory_timesince_month";
    std::string TimeLongKey = "matchhistory_timesince_while";

    void Configure(const nlohmann::json& settings) override;
    void Start() override;
    void OnDestroy() override { subscriptions_.clear(); }

    // Fills the row; `now` in Unix seconds; `record` the match's record file, if kept.
    void SetUp(const progression::Match& match, int64_t now,
               std::optional<std::filesystem::path> record = std::nullopt);
    // Called with the record when its button is tapped.
    std::function<void(const std::filesystem::path&)> OnGame;
    // The key of an age in seconds.
    const std::string& TimeKey(int64_t ageSeconds) const;
    const std::string& PlayerId() const { return playerId_; }

  private:
    std::string playerId_;
    std::string name_;
    std::optional<std::filesystem::path> record_;
    std::vector<engine::Subscription> subscriptions_;
};

// "2026-12-24": the UTC date of a Unix time, the same in every language.
std::string DateText(int64_t unixSeconds);

}  // namespace ui
