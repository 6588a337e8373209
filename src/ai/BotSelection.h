#pragma once

#include <cstdint>

#include "ai/MoveChoice.h"
#include "settings/OnlineBotConfig.h"

namespace ai {

// The online bot's level and persona, from the player's results against bots. The level goes one
// up after a won bot match and one down while the defeats in a row reach maxBotDefeats; all of it
// lives in the preference store. Main thread only.
class BotSelection {
  public:
    static constexpr const char* BOT_DIFFICULTY_KEY = "BotDifficulty";
    static constexpr const char* BOT_DEFEATS_KEY = "BotDefeats";
    static constexpr const char* BOT_NAME_PREVIOUS_MATCH_KEY = "BotNamePreviousMatch";

    // Adjusts the level and picks a persona of it; once per bot match.
    static settings::OnlineBotConfig GetBotConfig(const RandomSource& random = DefaultRandom());

    static int32_t GetBotDifficulty();
    static void SetCurrentBotDifficulty(int32_t difficulty);
    static bool IsFirstBotMatch() { return GetBotDifficulty() == -1; }
    static void IncreaseDifficulty();
    static void DecreaseDifficulty();

    static int32_t GetDefeatCounter();
    // A defeat while no bot match has been counted yet counts as the first one.
    static void IncrementBotDefeatCounter();
    static void ResetBotDefeatCounter();
    static bool LastMatchWasWin() { return GetDefeatCounter() == 0; }
    static bool MoreThanAllowedDefeatsInRow();

    // A persona of the stored level not named like the previous bot, stored as the previous
    // one. Falls back to any persona of the level, then to any persona at all (played at the
    // stored level); with no persona configured, an unnamed one at that level.
    static settings::OnlineBotConfig GetUniqueNamedOnlineBotConfig(
        const RandomSource& random = DefaultRandom());

  private:
    static const RandomSource& DefaultRandom();
};

}  // namespace ai
