/*
 * Fills one row of the match list with the opponent, the side played, the rule set, the age and
 * the date. SetUp stores the opponent's id and the record path; the click handlers from Start read
 * them when clicked, so they work whichever of the two ran first.
 */
#include "ui/screens/MatchHistoryEntry.h"

#include <chrono>
#include <cstdio>

#include "engine/scene/SceneObject.h"
#include "ui/screens/PlayerProfilePublicService.h"
#include "ui/screens/ProfileLoaders.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 24 * kHour;

void Read(const nlohmann::json& settings, const char* name, std::string& into) {
    // An absent or non-string setting leaves the target as it was.
    if (auto value = settings.find(name); value != settings.end() && value->is_string())
        into = value->get<std::string>();
}

}  // namespace

std::string DateText(int64_t unixSeconds) {
    // The day is counted in UTC. floor rounds towards the past, so times before 1970 also land on
    // their own day: -1 gives 1969-12-31 and 86400 gives 1970-01-02.
    const auto day = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds(std::chrono::seconds(unixSeconds)));
    const std::chrono::year_month_day date(day);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

void MatchHistoryEntry::Configure(const nlohmann::json& settings) {
    Read(settings, "Time1HourKey", Time1HourKey);
    Read(settings, "Time25HourKey", Time25HourKey);
    Read(settings, "Time8DaysKey", Time8DaysKey);
    Read(settings, "Time31DaysKey", Time31DaysKey);
    Read(settings, "TimeLongKey", TimeLongKey);
}

void MatchHistoryEntry::Start() {
    subscriptions_.push_back(OnClick(Object(), "Button_Profile", [this] {
        if (!playerId_.empty())
            OpenPlayerProfile(playerId_, name_);
    }));
    subscriptions_.push_back(OnClick(Object(), "Button_Game", [this] {
        // OnGame is set from outside after SetUp, so it is tested at the click and not when
        // subscribing.
        if (record_ && OnGame)
            OnGame(*record_);
    }));
}

const std::string& MatchHistoryEntry::TimeKey(int64_t ageSeconds) const {
    // The limits rise and are exclusive, so the first match wins: 3599 seconds give Time1HourKey,
    // 3600 give Time25HourKey and 90000 (25 hours) already Time8DaysKey. A negative age, from a
    // timestamp ahead of this device's clock, counts as under an hour.
    if (ageSeconds < kHour)
        return Time1HourKey;
    if (ageSeconds < 25 * kHour)
        return Time25HourKey;
    if (ageSeconds < 8 * kDay)
        return Time8DaysKey;
    if (ageSeconds < 31 * kDay)
        return Time31DaysKey;
    return TimeLongKey;
}

void MatchHistoryEntry::SetUp(const progression::Match& match, int64_t now,
                              std::optional<std::filesystem::path> record) {
    engine::SceneObject& row = Object();
    record_ = std::move(record);
    SetActive(row, "Button_Game", record_.has_value());
    name_ = match.Opponent;
    if (match.Opponent.empty())
        SetTextKey(row, "Name", "profile_unnamed_player");
    else
        SetText(row, "Name", match.Opponent);
    if (!match.OpponentId.empty()) {
        playerId_ = match.OpponentId;
        if (auto* avatar = Part<AvatarLoader>(row, "Avatar"))
            avatar->InitializePlayerId(playerId_);
        if (auto* badge = Part<BadgesLoader>(row, "Badge"))
            badge->InitializePlayerId(playerId_);
    }
    // Bots and records without an id have no profile to open.
    SetActive(row, "Button_Profile", !playerId_.empty());
    // With any other color value both marks stay as the template has them.
    if (match.Color == settings::ColorSelectionTypes::White ||
        match.Color == settings::ColorSelectionTypes::Black) {
        const bool white = match.Color == settings::ColorSelectionTypes::White;
        SetActive(row, "White", white);
        SetActive(row, "Black", !white);
    }
    // A match without a rule set hides the label; a value other than Brazilian is shown as
    // English.
    if (match.RuleSet)
        SetTextKey(row, "RuleSet",
                   *match.RuleSet == rules::RuleSet::Brazilian ? "title_ruleset_brazilian"
                                                               : "title_ruleset_english");
    else
        SetActive(row, "RuleSet", false);
    SetTextKey(row, "Time", TimeKey(now - match.Timestamp));
    SetText(row, "Date", DateText(match.Timestamp));
}

}  // namespace ui
