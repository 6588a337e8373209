#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "progression/PlayerScore.h"

namespace progression {

// The columns of the result counters: the computer per difficulty, and online matches.
enum class StatsColumn : int { Easy = 0, Medium = 1, Hard = 2, Multiplayer = 3 };
enum class ResultKind : int { Wins = 0, Draws = 1, Defeats = 2 };

// A player's "player_statistics" record.
struct PlayerStatistics : PlayerData {
    static constexpr char Separator = '_';

    std::array<std::array<int, 4>, 3> Counters{};  // [ResultKind][StatsColumn]
    int inAppTime = 0;
    int inGameTime = 0;
    int gamesInTotal = 0;
    int gamesQuit = 0;
    int currentGameTurns = 0;
    int winStreak = 0;
    bool winAllDifficulties = false;

    int& Counter(ResultKind kind, StatsColumn column) {
        return Counters[static_cast<int>(kind)][static_cast<int>(column)];
    }
    int Counter(ResultKind kind, StatsColumn column) const {
        return Counters[static_cast<int>(kind)][static_cast<int>(column)];
    }
    // Win + draw + defeat of one column.
    int GetSum(StatsColumn column) const;
    // The four counters of a kind as "easy_medium_hard_online" ("3_0_1_12").
    std::string GetCounterString(ResultKind kind) const;
    // Reads the first four parts; a part that is no number counts -1, a missing one 0.
    void SetCounters(ResultKind kind, std::string_view text);

    // The record as stored, every field.
    nlohmann::json ToJson() const;
};

// The record field of a result kind: "wins", "draws" or "defeats".
const char* CounterField(ResultKind kind);

// A fresh record for a player without one: every counter 0, winAllDifficulties true.
PlayerStatistics DefaultStatistics(const std::string& playerId);
// None when the value is no object; absent fields stay 0.
std::optional<PlayerStatistics> ParsePlayerStatistics(const std::string& playerId,
                                                      const nlohmann::json& record);

}  // namespace progression
