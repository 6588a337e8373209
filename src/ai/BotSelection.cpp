/*
 * Nudges a stored level up or down by the last bot result, then draws a persona for it.
 * GetBotConfig is the entry point: it settles the level first and picks the persona second,
 * because the pick reads the level back from the preferences. The methods share state only through
 * those stored values, so a match result has to be counted before the next GetBotConfig call. A
 * count of 0 stands for a win and -1 for nothing stored.
 */
#include "ai/BotSelection.h"

#include <algorithm>
#include <vector>

#include "engine/Log.h"
#include "engine/PreferenceStore.h"
#include "settings/Storage.h"

namespace ai {
namespace {

using settings::Difficulty;
using settings::OnlineBotConfig;

engine::PreferenceStore& Prefs() {
    return engine::PreferenceStore::Get();
}

bool IsLevel(int32_t value) {
    return value >= static_cast<int32_t>(Difficulty::Easy) &&
           value <= static_cast<int32_t>(Difficulty::Hard);
}

}  // namespace

const RandomSource& BotSelection::DefaultRandom() {
    // Built on first use and then shared, so callers that pass no source draw from one continuing
    // sequence, and the returned reference stays valid.
    static const RandomSource source = MakeRandomSource();
    return source;
}

OnlineBotConfig BotSelection::GetBotConfig(const RandomSource& random) {
    if (IsFirstBotMatch()) {
        // Storing a level also ends the first-match state, which is recognised by the missing
        // value (-1).
        SetCurrentBotDifficulty(static_cast<int32_t>(Difficulty::Easy));
    } else {
        if (LastMatchWasWin())
            IncreaseDifficulty();
        // The counter is not reset here, so each further defeat lowers the level again. With a
        // limit of 2, counts of 2 and 3 take level 3 down to 2 and then to 1.
        if (MoreThanAllowedDefeatsInRow())
            DecreaseDifficulty();
    }
    return GetUniqueNamedOnlineBotConfig(random);
}

int32_t BotSelection::GetBotDifficulty() {
    return Prefs().GetInt(BOT_DIFFICULTY_KEY, -1);
}

void BotSelection::SetCurrentBotDifficulty(int32_t difficulty) {
    Prefs().SetInt(BOT_DIFFICULTY_KEY, difficulty);
}

void BotSelection::IncreaseDifficulty() {
    const int32_t level = GetBotDifficulty();
    // Level 3 stays at the top, and an unset -1 is left alone instead of becoming 0.
    if (level == 1 || level == 2)
        SetCurrentBotDifficulty(level + 1);
}

void BotSelection::DecreaseDifficulty() {
    const int32_t level = GetBotDifficulty();
    if (level == 2 || level == 3)
        SetCurrentBotDifficulty(level - 1);
}

int32_t BotSelection::GetDefeatCounter() {
    return Prefs().GetInt(BOT_DEFEATS_KEY, -1);
}

void BotSelection::IncrementBotDefeatCounter() {
    // Absent (-1) + 1 would store 0, which reads as a won match.
    Prefs().SetInt(BOT_DEFEATS_KEY, std::max(GetDefeatCounter(), 0) + 1);
}

void BotSelection::ResetBotDefeatCounter() {
    Prefs().SetInt(BOT_DEFEATS_KEY, 0);
}

bool BotSelection::MoreThanAllowedDefeatsInRow() {
    return GetDefeatCounter() >= settings::Storage::Instance().maxBotDefeats;
}

OnlineBotConfig BotSelection::GetUniqueNamedOnlineBotConfig(const RandomSource& random) {
    const int32_t level = GetBotDifficulty();
    const std::string previous = Prefs().GetString(BOT_NAME_PREVIOUS_MATCH_KEY, "");
    // The candidates below are pointers into this list, so it must not change before the chosen
    // persona is copied.
    const std::vector<OnlineBotConfig>& all = settings::Storage::Instance().BotConfigs;

    const auto matching = [&all](const auto& keep) {
        std::vector<const OnlineBotConfig*> found;
        for (const OnlineBotConfig& bot : all) {
            if (keep(bot))
                found.push_back(&bot);
        }
        return found;
    };
    const auto ofLevel = [level](const OnlineBotConfig& bot) {
        return static_cast<int32_t>(bot.Difficulty) == level;
    };
    const auto renamed = [&previous](const OnlineBotConfig& bot) { return bot.Name != previous; };

    auto candidates =
        matching([&](const OnlineBotConfig& bot) { return ofLevel(bot) && renamed(bot); });
    if (candidates.empty())
        candidates = matching(ofLevel);
    if (candidates.empty()) {
        engine::Log::Warning("[BotSelection] No bot persona of level " + std::to_string(level) +
                             "; taking another one.");
        candidates = matching(renamed);
    }
    // Reached when every configured persona has the previous bot's name, for example when there is
    // just one.
    if (candidates.empty())
        candidates = matching([](const OnlineBotConfig&) { return true; });

    OnlineBotConfig chosen;
    if (candidates.empty()) {
        engine::Log::Error("[BotSelection] No bot personas configured.");
    } else {
        const int32_t last = static_cast<int32_t>(candidates.size()) - 1;
        // The clamp keeps the index valid for a scripted source too: with 3 candidates, a roll of
        // 7 becomes 2. The persona is copied, so changing its difficulty below leaves the settings
        // untouched.
        chosen = *candidates[static_cast<std::size_t>(std::clamp(random(0, last), 0, last))];
    }
    // The persona stands in for the player's level, whatever level it was configured for.
    if (IsLevel(level))
        chosen.Difficulty = static_cast<Difficulty>(level);
    Prefs().SetString(BOT_NAME_PREVIOUS_MATCH_KEY, chosen.Name);
    return chosen;
}

}  // namespace ai
