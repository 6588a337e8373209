#pragma once

#include <string>
#include <vector>

#include "backend/AchievementStorageObject.h"
#include "rules/Types.h"
#include "session/GameMode.h"

namespace progression {

enum class MatchDifficulty { Easy, Normal, Hard };

// What the end of a match against the computer is judged by.
struct ComputerMatchEnd {
    rules::GameEnd winner = rules::GameEnd::Running;
    MatchDifficulty difficulty = MatchDifficulty::Easy;
    bool playingBlack = false;
    bool soundOn = true;
    int ownPieces = 0;
    int ownKings = 0;
    int opponentPieces = 0;
    int startPieces = 12;  // pieces a side starts with
    bool capturedWithKing = false;
    double seconds = 0;  // since the match started
};

// The achievements a match against the computer submits, in order. Updates the streak and the
// difficulty flags on the way and clears the turn count.
std::vector<std::string> ComputerMatchAchievements(const ComputerMatchEnd& match,
                                                   backend::AchievementStorageObject& progress);
// At every match end: the minutes of app use in this session.
std::vector<std::string> TimeAchievements(int sessionMinutes);
// An online score report.
std::vector<std::string> OnlineScoreAchievements(const session::GameEndScore& score);

// Counts the pieces of the result's board: own (Player2) pieces and kings, opponent pieces.
void CountPieces(const session::GameEndResult& result, ComputerMatchEnd& match);

}  // namespace progression
