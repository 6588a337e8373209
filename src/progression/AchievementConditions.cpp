/*
 * Turns the facts of a finished match, the minutes of a session or an online score into the list
 * of achievement names to submit. Judging a computer match also changes the streak, difficulty
 * flags and turn count in the progress object, so it must run once per match. CountPieces has to
 * fill the piece counts before that. The player is Player2 throughout, so a win means Player2Wins.
 */
#include "progression/AchievementConditions.h"

#include <initializer_list>

namespace progression {
namespace {

using Names = std::vector<std::string>;

void Add(Names& names, std::initializer_list<const char*> more) {
    names.insert(names.end(), more.begin(), more.end());
}

// Each threshold met adds its name: `met(threshold)` decides.
template <typename Met>
void Ladder(Names& names, std::initializer_list<std::pair<int, const char*>> steps, Met met) {
    for (const auto& [threshold, name] : steps)
        if (met(threshold))
            names.push_back(name);
}

void DifficultyWin(const ComputerMatchEnd& match, backend::AchievementStorageObject& progress,
                   Names& names) {
    switch (match.difficulty) {
        case MatchDifficulty::Easy:
            progress.WinAllDifficultiesFlag |= 1;
            Add(names, {"A3"});
            if (match.playingBlack)
                Add(names, {"A6"});
            break;
        case MatchDifficulty::Normal:
            progress.WinAllDifficultiesFlag |= 2;
            Add(names, {"A4"});
            if (match.playingBlack)
                Add(names, {"A7"});
            break;
        case MatchDifficulty::Hard:
            progress.WinAllDifficultiesFlag |= 4;
            Add(names, {"A5", "A9", "A10"});
            if (match.playingBlack)
                Add(names, {"A8"});
            break;
    }
    // Each difficulty owns one bit, so winning twice on the same one changes nothing. Easy and
    // Hard give 1 | 4 = 5, and Normal then makes it 7. After that each further win adds A11 again.
    if (progress.WinAllDifficultiesFlag == 7)
        Add(names, {"A11"});
}

void PiecesWin(const ComputerMatchEnd& match, Names& names) {
    if (match.ownPieces >= match.startPieces)
        Add(names, {"A21"});
    // Integer division: with 12 starting pieces the limit is 6, so at most 5 may be left.
    if (match.ownPieces < match.startPieces / 2)
        Add(names, {"A22"});
    if (match.ownPieces == 1)
        Add(names, {match.ownKings == 1 ? "A23" : "A24"});
    if (!match.capturedWithKing)
        Add(names, {"A25"});
    if (match.opponentPieces == 0)
        Add(names, {"A28", "A29", "A30"});
    else
        Add(names, {"A31", "A32", "A33"});
}

void Win(const ComputerMatchEnd& match, backend::AchievementStorageObject& progress, Names& names) {
    Add(names, {"A1", "A13", "A14", "A15", "A16", "A17", "A18", "A19", "A20"});
    DifficultyWin(match, progress, names);
    PiecesWin(match, names);
    // The steps add up instead of stopping at the first match: a win in 100 seconds earns A35 and
    // A36, but not A37.
    Ladder(names, {{180, "A35"}, {120, "A36"}, {90, "A37"}},
           [&](int seconds) { return match.seconds <= seconds; });
    // The streak already includes this win and the test is strict, so A38 first comes with the
    // second win in a row and A39 with the sixth.
    const int streak = ++progress.WinStreak;
    Ladder(names, {{1, "A38"}, {5, "A39"}, {25, "A40"}, {50, "A41"}},
           [streak](int above) { return streak > above; });
    const int turns = progress.CurrentGameTurns;
    Ladder(names, {{90, "A47"}, {60, "A48"}, {40, "A49"}},
           [turns](int below) { return turns < below; });
}

}  // namespace

std::vector<std::string> ComputerMatchAchievements(const ComputerMatchEnd& match,
                                                   backend::AchievementStorageObject& progress) {
    Names names{"A0"};
    if (match.winner == rules::GameEnd::Player2Wins)
        Win(match, progress, names);
    else
        progress.WinStreak = 0;
    if (match.winner == rules::GameEnd::Draw)
        Add(names, {"A12"});
    if (!match.soundOn)
        Add(names, {"A50"});
    // Cleared last because Win reads the turn count.
    progress.CurrentGameTurns = 0;
    return names;
}

std::vector<std::string> TimeAchievements(int sessionMinutes) {
    Names names;
    Ladder(names, {{60, "A42"}, {300, "A43"}, {600, "A44"}, {3000, "A45"}, {6000, "A46"}},
           [sessionMinutes](int minutes) { return sessionMinutes >= minutes; });
    return names;
}

std::vector<std::string> OnlineScoreAchievements(const session::GameEndScore& score) {
    Names names{"A2"};
    if (score.Winner != rules::GameEnd::Player2Wins)
        return names;
    Add(names, {"A53", "A54", "A55"});
    if (score.ScoreEnemy > score.ScorePlayer)
        Add(names, {"A59", "A60", "A61", "A62", "A63"});
    const int rank = score.RankPlayer;
    // A rank of 0 or below earns nothing here. Rank 3 earns A64, A65 and A66.
    Ladder(names, {{100, "A64"}, {10, "A65"}, {3, "A66"}, {1, "A67"}},
           [rank](int atMost) { return rank > 0 && rank <= atMost; });
    return names;
}

void CountPieces(const session::GameEndResult& result, ComputerMatchEnd& match) {
    // Zeroed first so that a match object used twice does not add to its old counts.
    match.ownPieces = match.ownKings = match.opponentPieces = 0;
    for (const auto& column : result.Board)
        for (const rules::TokenData& token : column) {
            if (token.Owner == rules::Players::Player1) {
                ++match.opponentPieces;
            } else if (token.Owner == rules::Players::Player2) {
                ++match.ownPieces;
                if (token.Rank == rules::Promotions::King)
                    ++match.ownKings;
            }
        }
}

}  // namespace progression
