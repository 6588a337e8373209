#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ProfanityFilter.h"
#include "settings/AIConfig.h"
#include "settings/Difficulty.h"
#include "settings/OnlineBotConfig.h"

namespace settings {

// The designers' tuning values, read once from "Settings/Storage.json" in the asset folder.
// A field the file does not set keeps the default below; a file that cannot be read is reported
// and every field keeps its default. Values do not change while the game runs.
class Storage {
  public:
    using Difficulty = settings::Difficulty;
    using ColorSelectionTypes = settings::ColorSelectionTypes;

    // The avatar shown when no difficulty matches; the avatar service owns this id later.
    static constexpr int32_t DEFAULT_AVATAR_SELECTION_ID = 2;
    static constexpr int32_t DEFAULT_EMPTY_MOVE_LIMIT = 15;
    static constexpr int32_t DEFAULT_MAX_MEN_FOR_DRAW = 3;

    // Every field at its default.
    Storage() = default;
    // Defaults overridden by the settings file.
    explicit Storage(const std::filesystem::path& settingsFile);

    // The settings of the running program, loaded from the default asset folder on first use.
    static Storage& Instance();
    // Replaces the running program's settings with those of this asset folder.
    static void Load(const std::filesystem::path& assetsDir);
    static std::filesystem::path SettingsFileIn(const std::filesystem::path& assetsDir);
    // The display-name word lists of an asset folder ("Profanity/<CODE>.txt").
    static std::filesystem::path WordListsIn(const std::filesystem::path& assetsDir);
    // The word lists of the running program's asset folder (Load and Instance read them).
    const engine::ProfanityFilter& Profanity() const { return profanity_; }

    int32_t DifficultyEasy() const { return difficultyEasy; }
    int32_t DifficultyNormal() const { return difficultyNormal; }
    int32_t DifficultyHard() const { return difficultyHard; }
    int32_t EmptyMoveLimit() const { return emptyMoveLimit; }
    int32_t EmptyMoveLimitWarning() const { return emptyMoveLimitWarning; }
    int32_t EmptyMoveDrawLimit() const { return emptyMoveDrawLimit; }
    int32_t ScoreForWin() const { return scoreForWin; }
    int32_t ScoreForDraw() const { return scoreForDraw; }
    int32_t ScoreForDefeat() const { return scoreForDefeat; }
    int32_t MaxBotDefeats() const { return maxBotDefeats; }

    static ColorSelectionTypes GetColorSelectionCurrent();
    static ColorSelectionTypes GetColorSelectionForInt(int32_t colorSelection);
    static void SetColorSelectionCurrent(ColorSelectionTypes colorSelection);

    // The search depth of a difficulty; throws std::out_of_range for any other value.
    int32_t GetDifficulty(Difficulty difficulty) const;
    // The computer's avatar for a search depth value.
    int32_t GetAvatarSelectionForDifficulty(int32_t difficulty) const;

    std::vector<OnlineBotConfig> BotConfigs;
    int32_t difficultyEasy = 1;
    int32_t difficultyNormal = 2;
    int32_t difficultyHard = 3;
    int32_t emptyMoveLimit = DEFAULT_EMPTY_MOVE_LIMIT;
    int32_t emptyMoveLimitWarning = 10;
    int32_t emptyMoveDrawLimit = 3;
    int32_t MaxManCounterForDraw = DEFAULT_MAX_MEN_FOR_DRAW;
    int32_t scoreForWin = 2;
    int32_t scoreForDraw = 1;
    int32_t scoreForDefeat = 0;
    int32_t maxBotDefeats = 2;
    // Selection ids of the avatar definitions shown for the computer.
    int32_t avatarEasy = DEFAULT_AVATAR_SELECTION_ID;
    int32_t avatarNormal = DEFAULT_AVATAR_SELECTION_ID;
    int32_t avatarHard = DEFAULT_AVATAR_SELECTION_ID;
    std::array<AIConfig, 3> AIProfiles{};
    int32_t ProfileIndexEasy = 0;
    int32_t ProfileIndexNormal = 1;
    int32_t ProfileIndexHard = 2;
    std::string LoadingScene;
    std::string MainMenuScene;
    std::string GameScene;
    std::string ResultScene;
    std::string AboutScene;
    std::string RulesScene;
    std::string LeaderboardScene;
    std::string ReplayScene;
    std::string AvatarSelectionScene;
    std::string BadgeSelectionScene;
    std::string TransitionScene;
    float TimerLength = 37.5f;
    float TimerWarning = 0.65f;
    float TimerWarningLast = 0.85f;
    int32_t FirstBoarding = 3;
    int32_t BoardingCheck = 10;

  private:
    engine::ProfanityFilter profanity_;
};

}  // namespace settings
