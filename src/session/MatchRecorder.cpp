#include "session/MatchRecorder.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <system_error>

#include "engine/Log.h"
#include "records/Colours.h"
#include "records/Replay.h"
#include "rules/MoveText.h"

namespace session {
namespace {

bool SamePieces(const rules::Board& a, const rules::Board& b) {
    return a.Player1() == b.Player1() && a.Player2() == b.Player2() && a.Kings() == b.Kings();
}

// "2026.12.24" for the tag and "20261224-183005" for the file name, in UTC.
std::string UtcText(const char* format) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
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
    for (std::size_t i = 0; i + kept < files.size(); ++i)
        std::filesystem::remove(files[i], error);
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
    if (!SamePieces(now.board, last_.board) && last_.toMove == recordSide) {
        keepOnStart_ = true;  // the side's turn in progress
        return ToGame(last_);
    }
    // Replays from the start: positions are not kept, and a match is a few hundred turns.
    std::vector<rules::TurnPosition> positions{start_};
    for (const auto& turn : turns_)
        positions.push_back(
            rules::ApplyTurn(positions.back(), ruleSet_, turn, records::kNoDrawLimit)->next);
    std::size_t keep = turns_.size();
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
    if (!localWhite_ && (end == rules::GameEnd::Player1Wins || end == rules::GameEnd::Player2Wins))
        end = end == rules::GameEnd::Player1Wins ? rules::GameEnd::Player2Wins
                                                 : rules::GameEnd::Player1Wins;
    records::MatchFacts facts{.ruleSet = ruleSet_,
                              .event = names.event,
                              .site = "Checkers",
                              .date = UtcText("%Y.%m.%d"),
                              .white = localWhite_ ? names.local : names.opponent,
                              .black = localWhite_ ? names.opponent : names.local,
                              .turns = turns_,
                              .end = end};
    const rules::TurnPosition opening{rules::Board::Initial(), records::FirstMover(ruleSet_), 0};
    if (!SamePieces(start_.board, opening.board) || start_.toMove != opening.toMove)
        facts.start = start_;
    const auto game = records::RecordOf(facts);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string stamp = UtcText("%Y%m%d-%H%M%S");
    std::filesystem::path path = folder / (stamp + ".pdn");
    for (int n = 2; std::filesystem::exists(path, error); ++n)
        path = folder / (stamp + "-" + std::to_string(n) + ".pdn");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!game || !file || !(file << records::WritePdn(*game)) || !file.flush()) {
        engine::Log::Warning("[MatchRecorder] Failed to write " + path.filename().string());
        return std::nullopt;
    }
    DropOldRecords(folder, kKeptRecords);
    return path;
}

}  // namespace session
