/*
 * Shows recorded games move by move on a board built from scene objects. A ReplaySource holds
 * either the parsed games or an error text, so reading failures travel the same way as games and
 * end up on the screen. OpenReplay hands the source to an open screen, or parks it in a single
 * slot that Start empties once the scene has loaded. From there ShowGame replays one game into its
 * positions and turns, and ShowMove picks the position and redraws the board, the move list and
 * the counter.
 */
#include "ui/screens/MenuControllerReplay.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Input.h"
#include "engine/Log.h"
#include "engine/Runtime.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/SceneObject.h"
#include "engine/widgets/Image.h"
#include "records/Colours.h"
#include "records/GameType.h"
#include "settings/Storage.h"
#include "ui/screens/MenuControllerRules.h"
#include "ui/screens/ScreenParts.h"

namespace ui {
namespace {

// The board picture's squares: 122 units each, 32 units of frame.
constexpr int kSquare = 122;
constexpr int kFrame = 32;
// Moves shown around the current one.
constexpr std::size_t kListedMoves = 12;

// One slot shared by the static methods and Start; a later request replaces one that has not been
// picked up yet.
std::optional<ReplaySource>& Requested() {
    static std::optional<ReplaySource> requested;
    return requested;
}

std::string SquareObject(rules::Coords c) {
    return "Square_" + c.Name();
}

// Describes one square for Instantiate. The picture's y grows downwards, so rows are flipped:
// square (1, 1) lands at x 32, y 32 + 7 * 122 = 886, and square (8, 8) at x 886, y 32. Mark and
// Piece start inactive until DrawBoard switches them on.
nlohmann::json SquareEntry(rules::Coords c) {
    // White at the bottom, as records show the board.
    const int x = kFrame + (c.X - 1) * kSquare;
    const int y = kFrame + (8 - c.Y) * kSquare;
    const auto full = [](const char* name, const char* sprite) {
        return nlohmann::json{{"name", name},
                              {"active", false},
                              {"components", {{{"type", "Image"}, {"sprite", sprite}}}}};
    };
    return {
        {"name", SquareObject(c)},
        {"rect",
         {{"anchor", "topLeft"}, {"pivot", {0, 0}}, {"pos", {x, y}}, {"size", {kSquare, kSquare}}}},
        {"children",
         {full("Mark", "Textures/FX_LastMoveTarget"),
          full("Piece", "Textures/MVP_token_WHT_256")}}};
}

std::string PieceSprite(rules::Players owner, bool king) {
    if (owner == records::kWhite)
        return king ? "Textures/TKN_WHT_King" : "Textures/MVP_token_WHT_256";
    return king ? "Textures/TKN_BLK_King" : "Textures/MVP_token_DRK_256";
}

}  // namespace

// Does not throw for a missing, malformed or empty file of games by its own checks: each case
// returns a text that names the file without its folder.
ReplaySource ReadReplayFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return "cannot read " + path.filename().string();
    std::ostringstream text;
    text << file.rdbuf();
    auto games = records::ParsePdn(text.str());
    if (const auto* error = std::get_if<records::PdnError>(&games))
        return path.filename().string() + ", " + error->Text();
    auto& list = std::get<std::vector<records::PdnGame>>(games);
    if (list.empty())
        return path.filename().string() + " holds no game";
    // list is a reference into games, so without the move the whole vector would be copied.
    return std::move(list);
}

void MenuControllerReplay::Request(ReplaySource source) {
    Requested() = std::move(source);
}

bool MenuControllerReplay::HasRequest() {
    return Requested().has_value();
}

void MenuControllerReplay::Start() {
    engine::SceneObject& screen = Object();
    subscriptions_.push_back(OnClick(screen, "Button_Back", [this] { CloseOverlay(Object()); }));
    subscriptions_.push_back(OnClick(screen, "Controls/Button_First", [this] { ShowMove(0); }));
    subscriptions_.push_back(OnClick(screen, "Controls/Button_Previous", [this] {
        if (move_ > 0)
            ShowMove(move_ - 1);
    }));
    // Needs no upper check, since ShowMove clamps to the last move. The backward steps do need
    // one: move_ is unsigned, and 0 - 1 would wrap round and jump to the end.
    subscriptions_.push_back(
        OnClick(screen, "Controls/Button_Next", [this] { ShowMove(move_ + 1); }));
    subscriptions_.push_back(
        OnClick(screen, "Controls/Button_Last", [this] { ShowMove(SIZE_MAX); }));
    subscriptions_.push_back(OnClick(screen, "Games/Button_PreviousGame", [this] {
        if (game_ > 0)
            ShowGame(game_ - 1);
    }));
    subscriptions_.push_back(
        OnClick(screen, "Games/Button_NextGame", [this] { ShowGame(game_ + 1); }));
    if (engine::Runtime::Exists())
        subscriptions_.push_back(engine::Runtime::Current().GetInput().keyPressed.Subscribe(
            [this](engine::Key key) { OnKey(key); }));
    // Creates the 32 playable squares, x 1, 3, 5, 7 on odd rows and 2, 4, 6, 8 on even ones. This
    // has to come before Show, because DrawBoard finds the squares by name and skips those that do
    // not exist.
    if (engine::SceneObject* squares = screen.FindChild("Board/Squares");
        squares && engine::Runtime::Exists())
        for (int y = 1; y <= 8; ++y)
            for (int x = (y % 2 == 0) ? 2 : 1; x <= 8; x += 2)
                engine::Scenes().Instantiate(SquareEntry({x, y}), squares, "Replay");
    ReplaySource source = std::move(Requested()).value_or(std::string("no game to show"));
    // Moving the value out leaves the optional engaged, so without the reset HasRequest would
    // still report a request.
    Requested().reset();
    Show(std::move(source));
}

// Also called by OpenReplay on a screen that is already open; new games replace the old list and
// start at the first one.
void MenuControllerReplay::Show(ReplaySource source) {
    if (auto* message = std::get_if<std::string>(&source))
        return ShowError(*message);
    games_ = std::move(std::get<std::vector<records::PdnGame>>(source));
    ShowGame(0);
}

void OpenDroppedFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // Lower case lets "Game.PDN" through as well. The parameter is unsigned char because tolower
    // is undefined for negative char values.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".pdn") {
        engine::Log::Info("[Replay] Dropped file is no .pdn game: " + path.filename().string());
        return;
    }
    engine::Log::Info("[Replay] Opening dropped file " + path.filename().string());
    OpenReplay(ReadReplayFile(path));
}

// The source goes straight to an open screen. If the scene exists but its component is not found,
// the request is parked without a second load; otherwise the scene is loaded too. Parking comes
// before loading, so the source is there by the time Start asks for it.
void OpenReplay(ReplaySource source) {
    if (!engine::Runtime::Exists())
        return;
    engine::SceneManager& scenes = engine::Scenes();
    const std::string& scene = settings::Storage::Instance().ReplayScene;
    if (scenes.GetScene(scene))
        if (auto* open = scenes.FindComponent<MenuControllerReplay>()) {
            open->Show(std::move(source));
            return;
        }
    MenuControllerReplay::Request(std::move(source));
    if (!scenes.GetScene(scene))
        scenes.LoadScene(scene, engine::LoadSceneMode::Additive);
}

void MenuControllerReplay::OnKey(engine::Key key) {
    switch (key) {
        case engine::Key::Left:
            if (move_ > 0)
                ShowMove(move_ - 1);
            break;
        case engine::Key::Right:
            ShowMove(move_ + 1);
            break;
        case engine::Key::Home:
            ShowMove(0);
            break;
        case engine::Key::End:
            ShowMove(SIZE_MAX);
            break;
        default:
            break;
    }
}

void MenuControllerReplay::OnDrag(const engine::PointerEvent& event) {
    // One wheel notch is 80 units: one move.
    constexpr float kUnitsPerMove = 80.0f;
    // Small drags add up and the remainder carries over: two deltas of -50 make -100, which is one
    // move forward with -20 left. A single delta of 200 goes two moves back and leaves 40.
    dragged_ += event.delta.y;
    while (dragged_ <= -kUnitsPerMove) {
        dragged_ += kUnitsPerMove;
        ShowMove(move_ + 1);
    }
    while (dragged_ >= kUnitsPerMove) {
        // The distance is used up even at the first position, so dragging on past the start does
        // not have to be undone before moves go forward again.
        dragged_ -= kUnitsPerMove;
        if (move_ > 0)
            ShowMove(move_ - 1);
    }
}

void MenuControllerReplay::OnDestroy() {
    subscriptions_.clear();
}

// Hides the panels that need a replayed game; ShowGame brings them back when a game replays
// without error.
void MenuControllerReplay::ShowError(const std::string& message) {
    engine::Log::Warning("[Replay] " + message);
    SetActive(Object(), "Board", false);
    SetActive(Object(), "Controls", false);
    SetActive(Object(), "Games", false);
    SetActive(Object(), "Error", true);
    SetText(Object(), "Error/Detail", message);
}

// An index past the end is ignored, which makes the next button do nothing on the last game and
// covers an empty list. game_ is set before the texts are drawn, since ShowInfo and ShowMoveList
// read the game through it.
void MenuControllerReplay::ShowGame(std::size_t index) {
    if (index >= games_.size())
        return;
    game_ = index;
    auto replay = records::Replay(games_[index]);
    if (const auto* error = std::get_if<records::PdnError>(&replay))
        return ShowError("game " + std::to_string(index + 1) + ", " + error->Text());
    SetActive(Object(), "Board", true);
    SetActive(Object(), "Controls", true);
    SetActive(Object(), "Error", false);
    replay_ = std::move(std::get<records::ReplayGame>(replay));
    SetActive(Object(), "Games", games_.size() > 1);
    SetText(Object(), "Games/Label",
            std::to_string(index + 1) + " / " + std::to_string(games_.size()));
    ShowInfo();
    ShowMove(0);
    engine::Log::Info("[Replay] Game " + std::to_string(index + 1) + " of " +
                      std::to_string(games_.size()) + ", " + std::to_string(replay_->turns.size()) +
                      " moves");
}

// move counts the turns already played: 0 is the starting position, and larger values are cut to
// the number of turns. In a game of 40 turns SIZE_MAX gives 40.
void MenuControllerReplay::ShowMove(std::size_t move) {
    if (!replay_)
        return;
    move_ = std::min(move, replay_->turns.size());
    DrawBoard();
    ShowMoveList();
    const std::string position =
        std::to_string(move_) + " / " + std::to_string(replay_->turns.size());
    SetText(Object(), "Controls/Position", position);
    engine::Log::Info("[Replay] Move " + position);
}

void MenuControllerReplay::DrawBoard() {
    engine::SceneObject* squares = Object().FindChild("Board/Squares");
    if (!squares)
        return;
    // move_ can equal the number of turns, so positions must hold one entry more than turns.
    const rules::Board& board = replay_->positions[move_].board;
    // Collects one bit per square that the last turn touched. A capture in several steps marks
    // each square it landed on, not just its start and end; at the starting position nothing is
    // marked.
    uint64_t marked = 0;
    if (move_ > 0)
        for (const rules::TurnStep& step : replay_->turns[move_ - 1])
            marked |= rules::Board::Mask(step.from.X, step.from.Y) |
                      rules::Board::Mask(step.to.X, step.to.Y);
    for (int y = 1; y <= 8; ++y)
        for (int x = (y % 2 == 0) ? 2 : 1; x <= 8; x += 2) {
            engine::SceneObject* object = squares->FindChild(SquareObject({x, y}));
            if (!object)
                continue;
            SetActive(*object, "Mark", (marked & rules::Board::Mask(x, y)) != 0);
            const bool occupied = board.Occupied(x, y);
            SetActive(*object, "Piece", occupied);
            if (occupied)
                SetSprite(*object, "Piece", PieceSprite(board.OwnerAt(x, y), board.IsKingAt(x, y)));
        }
}

void MenuControllerReplay::ShowMoveList() {
    const records::PdnGame& game = games_[game_];
    const bool secondFirst = records::GameTypeOf(game).secondMovesFirst;
    // A window of moves around the current one; the current one in brackets.
    const std::size_t first = move_ > kListedMoves / 2 ? move_ - kListedMoves / 2 : 0;
    const std::size_t last = std::min(game.moves.size(), first + kListedMoves);
    std::string text;
    for (std::size_t i = first; i < last; ++i) {
        // Shifts the numbering by one half-move when the second side opens: index 0 then prints as
        // "1..." and index 1 as "2.".
        const std::size_t ply = i + (secondFirst ? 1 : 0);
        std::string entry;
        // The number stands before each move of the first side, and before the first entry even
        // when the window opens on the second side: ply 7 gives "4...". The non-breaking space
        // keeps number and move on one line.
        if (ply % 2 == 0 || i == first)
            entry = std::to_string(ply / 2 + 1) + (ply % 2 == 0 ? ".\u00A0" : "...\u00A0");
        const std::string written = records::WriteMove(game.moves[i], game);
        // move_ counts played turns, so the latest one has index move_ - 1; at 0 no entry is
        // bracketed.
        entry += i + 1 == move_ ? "[" + written + "]" : written;
        text += (text.empty() ? "" : "  ") + entry;
    }
    SetText(Object(), "Moves", text);
}

void MenuControllerReplay::ShowInfo() {
    const records::PdnGame& game = games_[game_];
    const auto name = [](const std::string& n) { return n.empty() ? std::string("?") : n; };
    SetText(Object(), "Info/Players",
            Localized("replay_white") + ": " + name(game.Tag("White")) + "   " +
                Localized("replay_black") + ": " + name(game.Tag("Black")));
    // Empty parts are left out together with their separator, so without an event the line starts
    // directly with the date or the result.
    std::string details = game.Tag("Event");
    for (const std::string& part : {game.Tag("Date"), game.result})
        if (!part.empty())
            details += (details.empty() ? "" : "  ·  ") + part;
    SetText(Object(), "Info/Details", details);
}

}  // namespace ui
