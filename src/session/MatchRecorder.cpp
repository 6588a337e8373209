/*
 * Turns the boards seen during a match into a list of turns and writes it out as a PDN file. The
 * recorder holds start_, last_ and turns_ in the record's orientation, and replaying turns_ from
 * start_ has to give last_. Start sets them, TurnPlayed finds the turn that explains a new board,
 * TakeBack shortens the list, and Save passes the result to WriteRecord. SaveServer takes its
 * turns from the server instead and touches none of that state. The key functions at the end tie a
 * file name to a match.
 */
#include "session/MatchRecorder.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <system_error>

#include "engine/Log.h"
#include "records/Colours.h"
#include "records/Replay.h"
#include "rules/MoveText.h"

namespace session {
namespace {

// Compares the pieces and kings but not the side to move, so a caller that depends on the side has
// to check it as well.
bool SamePieces(const rules::Board& a, const rules::Board& b) {
    return a.Player1() == b.Player1() && a.Player2() == b.Player2() && a.Kings() == b.Kings();
}

void DropOldRecords(const std::filesystem::path& folder, std::size_t kept) {
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".pdn")
            files.push_back(entry.path());
    if (files.size() <= kept)
        return;
    std::sort(files.begin(), files.end());  // the names sort by time
    // With 52 files and kept at 50, i takes the values 0 and 1, the two oldest. A file that cannot
    // be removed is skipped without a message.
    for (std::size_t i = 0; i + kept < files.size(); ++i)
        std::filesystem::remove(files[i], error);
}

// "2026.12.24" for the tag and "20261224-183005" for the file name, in UTC.
std::string UtcText(const char* format, std::time_t time) {
    std::tm utc{};
    gmtime_r(&time, &utc);
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

// A record's board's winner: the game's Player2 is the local player, who may play Black.
rules::GameEnd RecordEnd(rules::GameEnd end, bool localWhite) {
    if (localWhite || (end != rules::GameEnd::Player1Wins && end != rules::GameEnd::Player2Wins))
        return end;
    return end == rules::GameEnd::Player1Wins ? rules::GameEnd::Player2Wins
                                              : rules::GameEnd::Player1Wins;
}

records::MatchFacts FactsOf(const RecordNames& names, rules::RuleSet ruleSet, bool localWhite,
                            std::time_t time) {
    return {.ruleSet = ruleSet,
            .event = names.event,
            .site = "Checkers",
            .date = UtcText("%Y.%m.%d", time),
            .white = localWhite ? names.local : names.opponent,
            .black = localWhite ? names.opponent : names.local};
}

// Writes the game as a new file of the folder, named by its time (and key), and drops the
// oldest beyond the kept number.
std::optional<std::filesystem::path> WriteRecord(const std::filesystem::path& folder,
                                                 const records::MatchFacts& facts,
                                                 const std::string& key, std::time_t time) {
    const auto game = records::RecordOf(facts);
    if (!game) {
        engine::Log::Warning("[MatchRecorder] The turns are not a game the rules allow");
        return std::nullopt;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // A key that fails IsRecordKey is left out, so characters such as a slash do not reach the
    // path from it. The time comes first because DropOldRecords relies on the order of the names.
    const std::string stamp =
        UtcText("%Y%m%d-%H%M%S", time) + (IsRecordKey(key) ? "-" + key : std::string());
    std::filesystem::path path = folder / (stamp + ".pdn");
    for (int n = 2; std::filesystem::exists(path, error); ++n)
        path = folder / (stamp + "-" + std::to_string(n) + ".pdn");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file || !(file << records::WritePdn(*game)) || !file.flush()) {
        engine::Log::Warning("[MatchRecorder] Failed to write " + path.filename().string());
        return std::nullopt;
    }
    DropOldRecords(folder, MatchRecorder::kKeptRecords);
    return path;
}

std::time_t Now() {
    return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
}

}  // namespace

rules::TurnPosition MatchRecorder::ToRecord(const rules::Board& board,
                                            rules::Players toMove) const {
    rules::TurnPosition position{rules::Board{}, toMove, 0};
    for (int32_t x = 1; x <= 8; ++x)
        for (int32_t y = 1; y <= 8; ++y) {
            if (!board.Occupied(x, y))
                continue;
            rules::TokenData token = *board.At(x, y);
            token.State = rules::Specials::None;
            // For a local Black each piece changes both square and owner: the local player is
            // Player2 in the game but Player1, the Black side, in the record.
            if (!localWhite_) {
                const rules::Coords turned = rules::Mirror({x, y});
                token.PosX = turned.X;
                token.PosY = turned.Y;
                token.Owner = rules::Opponent(token.Owner);
            }
            position.board.Set(token);
        }
    if (!localWhite_)
        position.toMove = rules::Opponent(toMove);
    return position;
}

rules::TurnPosition MatchRecorder::ToGame(const rules::TurnPosition& position) const {
    // Turning round is its own inverse.
    return ToRecord(position.board, position.toMove);
}

std::optional<rules::TurnPosition> MatchRecorder::TakeBack(rules::Players side,
                                                           const rules::Board& board) {
    if (!started_)
        return std::nullopt;
    const rules::Players recordSide = localWhite_ ? side : rules::Opponent(side);
    const rules::TurnPosition now = ToRecord(board, side);
    // A board that differs from last_ while the side was to move there means a turn half done,
    // such as the first jump of a multiple capture. turns_ does not contain it yet, so nothing is
    // removed.
    if (!SamePieces(now.board, last_.board) && last_.toMove == recordSide) {
        keepOnStart_ = true;  // the side's turn in progress
        return ToGame(last_);
    }
    // Replays from the start: positions are not kept, and a match is a few hundred turns.
    std::vector<rules::TurnPosition> positions{start_};
    // positions[i] is the position before turn i. The result is dereferenced unchecked because
    // TurnPlayed stores a turn only after ApplyTurn has accepted it from that same position.
    for (const auto& turn : turns_)
        positions.push_back(
            rules::ApplyTurn(positions.back(), ruleSet_, turn, records::kNoDrawLimit)->next);
    std::size_t keep = turns_.size();
    // Finds the side's latest turn. With turns White, Black, White, Black and White taking back,
    // keep goes from 4 to 3, since Black was to move at positions[3]; the decrement below makes it
    // 2, and White moves again from positions[2].
    while (keep > 0 && positions[keep - 1].toMove != recordSide)
        --keep;
    if (keep == 0)
        return std::nullopt;
    --keep;
    turns_.resize(keep);
    last_ = positions[keep];
    keepOnStart_ = true;
    return ToGame(last_);
}

void MatchRecorder::Start(const rules::Board& board, rules::Players toMove, rules::RuleSet ruleSet,
                          bool localWhite) {
    // When play resumes from the position TakeBack returned, the earlier turns must survive the
    // new Start. The colour is compared before ToRecord is called, because ToRecord still turns
    // the board by the old localWhite_.
    if (keepOnStart_ && started_ && ruleSet == ruleSet_ && localWhite == localWhite_ &&
        SamePieces(ToRecord(board, toMove).board, last_.board)) {
        keepOnStart_ = false;
        return;
    }
    keepOnStart_ = false;
    ruleSet_ = ruleSet;
    localWhite_ = localWhite;
    start_ = last_ = ToRecord(board, toMove);
    turns_.clear();
    started_ = true;
}

void MatchRecorder::TurnPlayed(const rules::Board& board, rules::Players toMove) {
    if (!started_)
        return;
    const rules::TurnPosition now = ToRecord(board, toMove);
    if (SamePieces(now.board, last_.board))
        return;
    for (const auto& turn : rules::LegalTurns(last_, ruleSet_)) {
        const auto result = rules::ApplyTurn(last_, ruleSet_, turn, records::kNoDrawLimit);
        // The first match is taken, so two capture routes that leave the same board are recorded
        // as whichever LegalTurns lists first. last_ takes the rules' own result, not now, whose
        // last field ToRecord sets to 0.
        if (result && SamePieces(result->next.board, now.board)) {
            turns_.push_back(turn);
            last_ = result->next;
            return;
        }
    }
    engine::Log::Warning("[MatchRecorder] no turn leads to the board, recording from here");
    start_ = last_ = now;
    turns_.clear();
}

std::optional<std::filesystem::path> MatchRecorder::Save(const std::filesystem::path& folder,
                                                         const RecordNames& names,
                                                         rules::GameEnd end) {
    if (!started_ || turns_.empty())
        return std::nullopt;
    started_ = false;
    const std::time_t now = Now();
    records::MatchFacts facts = FactsOf(names, ruleSet_, localWhite_, now);
    facts.turns = turns_;
    facts.end = RecordEnd(end, localWhite_);
    const rules::TurnPosition opening{rules::Board::Initial(), records::FirstMover(ruleSet_), 0};
    // The start goes into the facts only when it is not the usual opening, for example after
    // TurnPlayed had to begin again from a board it could not explain.
    if (!SamePieces(start_.board, opening.board) || start_.toMove != opening.toMove)
        facts.start = start_;
    return WriteRecord(folder, facts, names.key, now);
}

// Works out the local colour from who opened: if Black opens in the rule set and the local player
// did not start, false == false makes the local player White.
std::optional<std::filesystem::path> MatchRecorder::SaveServer(const std::filesystem::path& folder,
                                                               const RecordNames& names,
                                                               const ServerRecord& server) {
    if (server.turns.empty())
        return std::nullopt;
    // Who opened plays the colour that opens a game of this rule set.
    const bool localWhite = server.localStarted == rules::RuleSetOf(server.ruleSet).whiteMovesFirst;
    const std::time_t time = static_cast<std::time_t>(server.endedMs / 1000);
    records::MatchFacts facts = FactsOf(names, server.ruleSet, localWhite, time);
    for (auto turn : server.turns) {
        if (!localWhite)
            for (auto& step : turn)
                step = {rules::Mirror(step.from), rules::Mirror(step.to)};
        facts.turns.push_back(std::move(turn));
    }
    facts.end = RecordEnd(server.end, localWhite);
    return WriteRecord(folder, facts, names.key, time);
}

bool IsRecordKey(std::string_view key) {
    return !key.empty() && key.size() <= 32 && std::all_of(key.begin(), key.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0;
    });
}

std::string NewRecordKey() {
    thread_local std::mt19937_64 random{std::random_device{}()};
    // Two 64-bit numbers, each padded to 16 digits, give 32 characters, the longest key
    // IsRecordKey accepts, plus the terminator.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(random()));
    return text;
}

std::optional<std::filesystem::path> FindRecord(const std::filesystem::path& folder,
                                                std::string_view key) {
    if (!IsRecordKey(key))
        return std::nullopt;
    // The leading dash makes the whole key count: ab12 does not find a file ending in -ffab12.pdn.
    // If the folder cannot be opened, error is set and the loop body does not run.
    const std::string ending = "-" + std::string(key) + ".pdn";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > ending.size() && name.ends_with(ending))
            return entry.path();
    }
    return std::nullopt;
}

}  // namespace session
