/*
 * Pins the rules that turn a finished game or a session's length into achievement names. Computer
 * games go through ComputerMatchAchievements, which also updates the stored progress; online
 * results and minutes have functions of their own. The expected lists are compared as vectors, so
 * the order of the names counts too. MatchCases serves two tests: one checks each result, the
 * other gathers them all to show that certain names do not turn up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "progression/AchievementConditions.h"

namespace progression {
namespace {

using rules::GameEnd;
using Names = std::vector<std::string>;

// Every win in the match table brings this block, whatever the difficulty or colour; the draw and
// the defeat bring none of it.
const Names kWins = {"A1", "A13", "A14", "A15", "A16", "A17", "A18", "A19", "A20"};

Names Join(std::initializer_list<Names> parts) {
    Names all;
    for (const Names& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// A plain win on easy as white: no piece lost, none left to the opponent, slow, long.
ComputerMatchEnd EasyWin() {
    ComputerMatchEnd match;
    // Player2 is the player's own side, also in the case that plays black. Difficulty is left at
    // its default, which counts as easy.
    match.winner = GameEnd::Player2Wins;
    match.ownPieces = 12;
    match.opponentPieces = 0;
    match.seconds = 600;
    return match;
}

struct MatchCase {
    const char* what;
    ComputerMatchEnd match;
    backend::AchievementStorageObject before;
    Names expected;
    int streakAfter;
    int flagAfter;
};

backend::AchievementStorageObject Progress(int turns, int flag, int streak) {
    backend::AchievementStorageObject p;
    p.CurrentGameTurns = turns;
    p.WinAllDifficultiesFlag = flag;
    p.WinStreak = streak;
    return p;
}

std::vector<MatchCase> MatchCases() {
    std::vector<MatchCase> cases;
    ComputerMatchEnd m = EasyWin();
    // The last two numbers are the streak and the flag afterwards. The flag collects one bit per
    // difficulty won: easy adds 1, normal 2 and hard 4.
    cases.push_back({"easy win", m, Progress(100, 0, 0),
                     Join({{"A0"}, kWins, {"A3", "A21", "A25", "A28", "A29", "A30"}}), 1, 1});
    m = EasyWin();
    m.difficulty = MatchDifficulty::Hard;
    m.playingBlack = true;
    cases.push_back(
        {"hard win with black", m, Progress(100, 0, 0),
         Join({{"A0"}, kWins, {"A5", "A9", "A10", "A8", "A21", "A25", "A28", "A29", "A30"}}), 1,
         4});
    m = EasyWin();
    m.difficulty = MatchDifficulty::Normal;
    // Easy and hard are already won, 1 + 4 = 5; normal adds 2 and makes 7, the full set.
    cases.push_back({"third difficulty completes the set", m, Progress(100, 5, 0),
                     Join({{"A0"}, kWins, {"A4", "A11", "A21", "A25", "A28", "A29", "A30"}}), 1,
                     7});
    m = EasyWin();
    m.ownPieces = 1;
    m.ownKings = 1;
    m.opponentPieces = 2;
    m.capturedWithKing = true;
    m.seconds = 90;
    // Easy was won before, so the flag stays at 1 while the streak goes from 1 to 2.
    cases.push_back({"last king, quick, streak of two, short", m, Progress(39, 1, 1),
                     Join({{"A0"},
                           kWins,
                           {"A3", "A22", "A23", "A31", "A32", "A33", "A35", "A36", "A37", "A38",
                            "A47", "A48", "A49"}}),
                     2, 1});
    m = EasyWin();
    m.ownPieces = 6;
    m.seconds = 180.5;
    // Six of twelve pieces is exactly half, so the below-half check has to be strict. The streak
    // moves from 50 to 51.
    cases.push_back({"six left is not below half; just too slow", m, Progress(89, 0, 50),
                     Join({{"A0"},
                           kWins,
                           {"A3", "A25", "A28", "A29", "A30", "A38", "A39", "A40", "A41", "A47"}}),
                     51, 1});
    m = EasyWin();
    m.ownPieces = 1;
    cases.push_back({"last man", m, Progress(100, 0, 0),
                     Join({{"A0"}, kWins, {"A3", "A22", "A24", "A25", "A28", "A29", "A30"}}), 1,
                     1});
    m = EasyWin();
    m.winner = GameEnd::Draw;
    m.soundOn = false;
    // A draw ends the streak, 7 to 0, but keeps the difficulties already won: the flag stays 3.
    cases.push_back({"draw without sound", m, Progress(20, 3, 7), {"A0", "A12", "A50"}, 0, 3});
    m = EasyWin();
    m.winner = GameEnd::Player1Wins;
    cases.push_back({"defeat", m, Progress(20, 3, 7), {"A0"}, 0, 3});
    return cases;
}

TEST(AchievementConditions, ComputerMatchEnds) {
    for (const MatchCase& c : MatchCases()) {
        // The call changes the progress it is given, so it gets a copy and the table entry stays
        // as it is.
        backend::AchievementStorageObject progress = c.before;
        EXPECT_EQ(ComputerMatchAchievements(c.match, progress), c.expected) << c.what;
        EXPECT_EQ(progress.WinStreak, c.streakAfter) << c.what;
        EXPECT_EQ(progress.WinAllDifficultiesFlag, c.flagAfter) << c.what;
        // The turn count starts again after each of these endings, the defeat included.
        EXPECT_EQ(progress.CurrentGameTurns, 0) << c.what;
    }
}

TEST(AchievementConditions, SessionMinutes) {
    // Limits are inclusive and the names add up: 59 minutes give nothing, 60 give A42, and 5999
    // stop one minute short of A46.
    const std::pair<int, Names> cases[] = {{0, {}},
                                           {59, {}},
                                           {60, {"A42"}},
                                           {300, {"A42", "A43"}},
                                           {5999, {"A42", "A43", "A44", "A45"}},
                                           {6000, {"A42", "A43", "A44", "A45", "A46"}}};
    for (const auto& [minutes, expected] : cases)
        EXPECT_EQ(TimeAchievements(minutes), expected) << minutes;
}

TEST(AchievementConditions, OnlineScoreReports) {
    const Names wins = {"A2", "A53", "A54", "A55"};
    const Names stronger = {"A59", "A60", "A61", "A62", "A63"};
    struct Case {
        session::GameEndScore score;
        Names expected;
    };
    // A2 comes in each case, defeat and draw included. A win at 501 against 500 earns the stronger
    // set, 500 against 500 does not. For wins the third number matters from 1 to 100: 100 gives
    // A64, 3 adds A65 and A66, 1 adds A67, while 101 and -1 give none of these.
    const Case cases[] = {
        {{900, 500, 1, GameEnd::Player1Wins}, {"A2"}},
        {{900, 500, 1, GameEnd::Draw}, {"A2"}},
        {{400, 500, -1, GameEnd::Player2Wins}, wins},
        {{500, 500, 101, GameEnd::Player2Wins}, wins},
        {{501, 500, 100, GameEnd::Player2Wins}, Join({wins, stronger, {"A64"}})},
        {{100, 500, 3, GameEnd::Player2Wins}, Join({wins, {"A64", "A65", "A66"}})},
        {{100, 500, 1, GameEnd::Player2Wins}, Join({wins, {"A64", "A65", "A66", "A67"}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OnlineScoreAchievements(c.score), c.expected)
            << c.score.ScoreEnemy << " " << c.score.RankPlayer;
}

TEST(AchievementConditions, NeverSubmittedNamesStayOut) {
    // 6000 minutes and a win with 900 against 500 at rank 1 collect every name the two tests above
    // expect from these functions.
    Names all = Join(
        {TimeAchievements(6000), OnlineScoreAchievements({900, 500, 1, GameEnd::Player2Wins})});
    for (const MatchCase& c : MatchCases()) {
        backend::AchievementStorageObject progress = c.before;
        all = Join({all, ComputerMatchAchievements(c.match, progress)});
    }
    for (const char* never : {"A34", "A56", "A57", "A58", "A68", "A99"})
        EXPECT_EQ(std::count(all.begin(), all.end(), never), 0) << never;
}

TEST(AchievementConditions, PiecesAreCountedFromTheResultBoard) {
    session::GameEndResult result;
    // The coordinates inside a piece start at 1 and the array indexes at 0, so Board[2][0] holds 3
    // and 1.
    result.Board[0][0] = {1, 1, rules::Players::Player2, rules::Promotions::King,
                          rules::Specials::None};
    result.Board[2][0] = {3, 1, rules::Players::Player2, rules::Promotions::Normal,
                          rules::Specials::None};
    result.Board[7][7] = {8, 8, rules::Players::Player1, rules::Promotions::King,
                          rules::Specials::None};
    ComputerMatchEnd match;
    CountPieces(result, match);
    // A king counts as a piece too: one king and one man make 2. The opponent's king adds to
    // opponentPieces but not to ownKings.
    EXPECT_EQ(match.ownPieces, 2);
    EXPECT_EQ(match.ownKings, 1);
    EXPECT_EQ(match.opponentPieces, 1);
}

}  // namespace
}  // namespace progression
