#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/Event.h"
#include "engine/Input.h"
#include "engine/scene/Component.h"
#include "records/Pdn.h"
#include "records/Replay.h"

namespace ui {

// The games a replay shows, or why the file could not be read.
using ReplaySource = std::variant<std::vector<records::PdnGame>, std::string>;

// Reads a PDN file for the replay screen: its games, or a message with the line and column.
ReplaySource ReadReplayFile(const std::filesystem::path& path);

// Shows the games in the replay screen: an open one takes them, else one opens over the menu.
void OpenReplay(ReplaySource source);
// A file dropped on the window: a .pdn file opens in the replay screen, anything else is left.
void OpenDroppedFile(const std::filesystem::path& path);

// A finished game move by move: the board of the current move with its move marked, buttons to
// the start, back, forward and to the end (and the arrow, Home and End keys, the mouse wheel),
// the moves with the current one marked, and the game's players and result. A file of several
// games steps through them. Loaded over the main menu; closes itself.
class MenuControllerReplay : public engine::Component {
  public:
    // What the next replay screen opens; the screen takes it when it starts.
    static void Request(ReplaySource source);
    static bool HasRequest();

    void Start() override;
    void OnDestroy() override;

    // The mouse wheel (and a drag up or down) steps through the moves.
    bool HandlesDrag() const override { return true; }
    void OnBeginDrag(const engine::PointerEvent&) override { dragged_ = 0.0f; }
    void OnDrag(const engine::PointerEvent& event) override;

    // The games (or the message) in place of those shown.
    void Show(ReplaySource source);
    void ShowGame(std::size_t index);
    void ShowMove(std::size_t move);
    std::size_t CurrentMove() const { return move_; }

  private:
    // Left and Right step, Home and End jump.
    void OnKey(engine::Key key);
    void ShowError(const std::string& message);
    void DrawBoard();
    void ShowMoveList();
    void ShowInfo();

    std::vector<records::PdnGame> games_;
    std::size_t game_ = 0;
    std::optional<records::ReplayGame> replay_;
    std::size_t move_ = 0;
    float dragged_ = 0.0f;
    std::vector<engine::Subscription> subscriptions_;
};

}  // namespace ui
