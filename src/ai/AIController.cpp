/*
 * Grows and scores a tree of checkers steps and picks the computer's move from the children of its
 * root. PrepareRoot puts the live position into the root, Calculate expands and scores the tree,
 * and a choice method reads the scores; MoveTreeForward then makes the played child the new root.
 * A child's miniMax is 0 until it is scored, so real scores have to stay away from zero. Positions
 * at the horizon are scored but not stored, and RebuildPosition replays their move when they are
 * needed again.
 */
#include "ai/AIController.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "engine/Log.h"
#include "rules/RuleSet.h"

namespace ai {
namespace {

using engine::Log;
using rules::Board;
using rules::Checkers;
using rules::Coords;
using rules::CoordsList;
using rules::Players;
using rules::Promotions;
using rules::Specials;
using rules::TokenData;

// Scores closer to zero than this count as not yet scored.
constexpr double Epsilon = 0.001;

// One step played on a copy of a node's position, with what the rules say afterwards.
struct Step {
    Board board;
    CoordsList between;
    std::optional<TokenData> selection;  // the token that must go on capturing
    Players active = Players::Undefined;
    bool mandatoryCapture = false;
    Players winner = Players::Undefined;  // not checked while the capture goes on
};

// Works on copies, so a refused step leaves the node's position untouched. While a capture goes
// on, the same side stays active and no winner is looked for.
std::optional<Step> PlayStep(const Board& board, const CoordsList& between, bool mandatoryCapture,
                             Players active, const TokenData& piece, Coords target) {
    Step step{board, between, std::nullopt, active, mandatoryCapture, Players::Undefined};
    // The computer plays the game's own match, under its rules.
    const rules::probe::Limits limits = rules::probe::Limits::Active();
    const auto played = Checkers::PlayStep(step.board, piece, target,
                                           {.limits = limits,
                                            .mandatoryCapture = mandatoryCapture,
                                            .quiet = true,
                                            .landings = &step.between});
    if (!played)
        return std::nullopt;
    step.selection = played->selection;
    if (!step.selection) {
        // The turn passes before the winner check, which is given the side now to move.
        step.active = rules::Opponent(active);
        step.winner = Checkers::CheckForWinner(0, step.board, step.active, step.mandatoryCapture,
                                               &step.between, limits);
    }
    return step;
}

void KeepPosition(TreeData& data, Step&& step) {
    auto work = std::make_unique<CalcData>();
    work->Between = step.between;
    if (step.selection) {
        work->selectionX = step.selection->PosX;
        work->selectionY = step.selection->PosY;
    }
    data.Data = std::move(work);
    data.board = std::make_unique<Board>(step.board);
}

// Compares the side to move, the tokens and the kings, but not a pending selection. A root without
// a board never matches.
bool SamePosition(const TreeData& root, const rules::Checkers& match) {
    if (!root.board || root.active != match.GetActivePlayer())
        return false;
    const Board& a = *root.board;
    const Board& b = match.GetBoard();
    return a.Player1() == b.Player1() && a.Player2() == b.Player2() && a.Kings() == b.Kings();
}

std::optional<AIMove> MoveOf(const TreeNode* child) {
    if (!child)
        return std::nullopt;
    return AIMove{{child->Data.originX, child->Data.originY},
                  {child->Data.targetX, child->Data.targetY}};
}

}  // namespace

settings::AIConfig AIController::ProfileForDifficulty(int32_t difficultyValue,
                                                      const settings::Storage& storage) {
    // An unmatched difficulty keeps index 0. If two difficulty values are equal, the earlier
    // branch wins.
    int32_t index = 0;
    if (difficultyValue == storage.difficultyEasy) {
        index = storage.ProfileIndexEasy;
    } else if (difficultyValue == storage.difficultyNormal) {
        index = storage.ProfileIndexNormal;
    } else if (difficultyValue == storage.difficultyHard) {
        index = storage.ProfileIndexHard;
    }
    if (index < 0 || index >= static_cast<int32_t>(storage.AIProfiles.size())) {
        Log::Warning("[AIController] Profile index " + std::to_string(index) +
                     " is outside the profile table; using profile 0.");
        index = 0;
    }
    // The table needs at least one profile, since the fallback reads element 0 directly.
    return storage.AIProfiles[static_cast<std::size_t>(index)];
}

void AIController::PrepareRoot(const rules::Checkers& match) {
    // Copied even when the tree is kept, so that a worker's search does not depend on ActiveConfig
    // staying unchanged.
    profile_ = ActiveConfig;
    if (!MoveTree.Root.IsEmpty()) {
        if (SamePosition(MoveTree.Root.Data, match))
            return;
        // Moves the tree never saw (a failed step, a resumed game) would make it choose from an
        // old position.
        Log::Warning("[AIController] Move tree does not show the live position; starting afresh.");
        Reset();
    }
    auto work = std::make_unique<CalcData>();
    work->Between = Checkers::CopyData(&match.GetBetweenPositions());
    // A pending selection means a capture is under way; CalculateNode then expands that token
    // alone.
    if (const auto selection = match.GetSelection()) {
        work->selectionX = selection->PosX;
        work->selectionY = selection->PosY;
    }
    TreeData& fresh = MoveTree.Root.Data;
    fresh.Data = std::move(work);
    fresh.MandatoryCapture = match.HasMandatoryCapture();
    fresh.active = match.GetActivePlayer();
    fresh.board = std::make_unique<Board>(Checkers::CopyData(match.GetBoard()));
    fresh.end = false;
}

void AIController::Calculate(int32_t MaxDepth, std::stop_token CancelToken) {
    CalculateDepth(MoveTree.Root, MaxDepth, 0, CancelToken, profile_);
}

std::optional<AIMove> AIController::ChooseMove(const RandomSource& random) const {
    return MoveOf(ChooseChild(MoveTree.Root, profile_, random));
}

std::optional<AIMove> AIController::ChooseBestMove() const {
    settings::AIConfig plain = profile_;
    plain.EnableRandomChoices = false;
    return MoveOf(ChooseChild(MoveTree.Root, plain, nullptr));
}

void AIController::MoveTreeForward(int32_t XSelection, int32_t YSelection, int32_t XTarget,
                                   int32_t YTarget) {
    TreeNode& root = MoveTree.Root;
    const auto it =
        std::find_if(root.Children.begin(), root.Children.end(), [&](const TreeNode& c) {
            return c.Data.originX == XSelection && c.Data.originY == YSelection &&
                   c.Data.targetX == XTarget && c.Data.targetY == YTarget;
        });
    if (it == root.Children.end())
        return;
    // A horizon child has no board, and the rebuild replays its move on the current root's board,
    // so it must happen before the root is replaced. If it fails, the root stays and the next
    // PrepareRoot can notice the mismatch.
    if (!it->Data.end && !it->Data.HasPosition() && !RebuildPosition(*it, root))
        return;
    // The child lives inside root.Children, so it is moved out first; assigning it straight to
    // root could destroy the source halfway through.
    TreeNode next = std::move(*it);
    root = std::move(next);
}

// Depth counts steps, not turns. With MaxDepth 2 the nodes at depths 0, 1 and 2 are expanded, and
// the children of depth 2 are scored, three steps from the root. Each level takes the largest
// child score, whichever side moves: children of -1000 and 1.0 give 1.0.
void AIController::CalculateDepth(TreeNode& Node, int32_t MaxDepth, int32_t CurrentDepth,
                                  const std::stop_token& Token, const settings::AIConfig& profile) {
    if (Token.stop_requested())
        return;
    CalculateNode(Node, CurrentDepth >= MaxDepth, profile);
    if (Node.Children.empty())
        return;

    double best = -std::numeric_limits<double>::infinity();
    for (TreeNode& child : Node.Children) {
        // At the horizon a child with the same side to move is still followed, because its capture
        // is unfinished and has no score yet.
        if (CurrentDepth < MaxDepth || child.Data.active == Node.Data.active) {
            if (child.Data.end || child.Data.HasPosition() || RebuildPosition(child, Node))
                CalculateDepth(child, MaxDepth, CurrentDepth + 1, Token, profile);
        }
        best = std::max(best, child.Data.miniMax);
    }
    // A stopped search may leave children at 0, so its partial best is stored without complaint.
    // Otherwise a best near zero means no usable score came up, and an earlier score on the node
    // is kept.
    if (std::abs(best) >= Epsilon || Token.stop_requested()) {
        Node.Data.miniMax = best;
    } else if (std::abs(Node.Data.miniMax) < Epsilon) {
        Log::Error("error - invalid path calculation");
    }
}

// Expands a node once. Existing children are kept, which lets a later search deepen them; ended
// nodes and nodes without a board stay as they are.
void AIController::CalculateNode(TreeNode& Target, bool LastNode,
                                 const settings::AIConfig& profile) {
    TreeData& data = Target.Data;
    if (!Target.Children.empty() || data.end || !data.board)
        return;
    // The work data is dropped below; the expansion reads this copy of it.
    const CalcData work = data.Data ? *data.Data : CalcData{};
    const Board& board = *data.board;
    Target.Children.reserve(16);

    if (data.Data && work.HasSelection()) {
        if (const auto token = board.At(work.selectionX, work.selectionY))
            CalculateToken(*token, work, Target, LastNode, profile);
    } else {
        int valid = 0;
        uint64_t own = board.Of(data.active);
        if (data.MandatoryCapture)
            own &= board.SourceMarks();
        // The scan order fixes the order of the children, and ChooseBestMove takes the first one
        // near the best, so changing the loops can change its move. The valid counter covers
        // tokens with options, even if CalculateMove refused their steps.
        for (int32_t x = 1; x <= 8; ++x) {
            for (int32_t y = 1; y <= 8; ++y) {
                if (own & Board::Mask(x, y)) {
                    if (CalculateToken(*board.At(x, y), work, Target, LastNode, profile))
                        ++valid;
                }
            }
        }
        if (valid == 0)
            Log::Error("ERROR - no valid moves in ai tree path");
    }
    Target.Children.shrink_to_fit();
    // Only the work data goes; the board stays because RebuildPosition replays the children's
    // moves on it.
    data.Data.reset();
}

bool AIController::CalculateToken(const TokenData& Token, const CalcData& Data, TreeNode& Target,
                                  bool LastNode, const settings::AIConfig& profile) {
    const Board& board = *Target.Data.board;
    const rules::probe::Limits limits = rules::probe::Limits::Active();
    const rules::ValidationResult result = Checkers::ValidateMoves(
        {board, Token.Owner, Token.PosX, Token.PosY}, Token.Rank, false, 0, limits);
    if (result.Valid == 0 || !result.Options)
        return false;
    // A man reads only the first column, a king as many as kingRange allows.
    const int32_t range = Token.Rank == Promotions::King ? limits.kingRange : 1;
    const rules::OptionGrid& options = *result.Options;
    for (int d = 0; d < rules::OptionGrid::Rows; ++d) {
        for (int k = 0; k < range && k < options.Columns(); ++k) {
            const auto option = options.At(d, k);
            if (!option || (option->Value == 0 && !option->HasArray()))
                continue;
            // An option with an array lands k + 2 squares away, a plain one Value squares. From
            // (3, 4) along an offset of (1, 1), an array in column 0 leads to (5, 6) and a plain
            // Value of 1 to (4, 5).
            const int32_t distance = option->HasArray() ? k + 2 : option->Value;
            CalculateMove(Token.PosX + distance * Checkers::Offsets[d][0],
                          Token.PosY + distance * Checkers::Offsets[d][1], Token, Data, Target,
                          LastNode, profile);
        }
    }
    return true;
}

void AIController::CalculateMove(int32_t TargetX, int32_t TargetY, const TokenData& Token,
                                 const CalcData& Data, TreeNode& Parent, bool LastNode,
                                 const settings::AIConfig& profile) {
    const TreeData& parent = Parent.Data;
    std::optional<Step> step = PlayStep(*parent.board, Data.Between, parent.MandatoryCapture,
                                        parent.active, Token, {TargetX, TargetY});
    if (!step) {
        // Under compulsory capture the token's plain steps are offered too and refused here.
        if (!parent.MandatoryCapture)
            Log::Error("invalid action???");
        return;
    }

    const bool handedOver = !step->selection;
    bool end = false;
    bool scored = false;
    double score = 0.0;
    if (step->selection || step->winner == Players::Undefined) {
        // Only a step that ends the turn is scored here. During a capture the score stays 0 and
        // comes later from the steps that follow.
        if (LastNode && handedOver) {
            const int targets = std::popcount(step->board.TargetMarks() & step->board.Records());
            score = CalculateBoardScore(step->board, Players::Player1, targets, profile);
            scored = true;
        }
    } else {
        end = true;
        scored = true;
        // Results are seen from Player1's side whoever moved. An outcome won by neither gets 1.0
        // instead of 0, because zero reads as unscored.
        score = step->winner == Players::Player1   ? 1000.0
                : step->winner == Players::Player2 ? -1000.0
                                                   : 1.0;
    }
    if (scored && std::abs(score) < Epsilon)
        Log::Error("FAILED - invalid board score calculated in ai tree path");

    TreeData& child = Parent.Children.emplace_back().Data;
    child.miniMax = score;
    child.originX = static_cast<int8_t>(Token.PosX);
    child.originY = static_cast<int8_t>(Token.PosY);
    child.targetX = static_cast<int8_t>(TargetX);
    child.targetY = static_cast<int8_t>(TargetY);
    child.end = end;
    if (end)
        return;
    child.MandatoryCapture = step->mandatoryCapture;
    child.active = step->active;
    // A horizon node is not expanded by this search; a later one rebuilds its position.
    if (!(LastNode && handedOver))
        KeepPosition(child, std::move(*step));
}

// Callers check end first, since a winner found by the replay is ignored here. The child's miniMax
// is left as it was. The parent's landing list was dropped when the parent was expanded, so the
// replay does without it.
bool AIController::RebuildPosition(TreeNode& child, const TreeNode& parent) {
    TreeData& data = child.Data;
    const Board* board = parent.Data.board.get();
    const auto piece = board ? board->At(data.originX, data.originY) : std::nullopt;
    // The parent's landing list only ever refused steps, and this one was accepted.
    std::optional<Step> step =
        piece ? PlayStep(*board, CoordsList{}, parent.Data.MandatoryCapture, parent.Data.active,
                         *piece, {data.targetX, data.targetY})
              : std::nullopt;
    if (!step) {
        Log::Error("[AIController] Cannot rebuild the position of a tree node.");
        return false;
    }
    data.MandatoryCapture = step->mandatoryCapture;
    data.active = step->active;
    KeepPosition(data, std::move(*step));
    return true;
}

TreeStats NodeTree::Stats() const {
    TreeStats stats;
    stats.bytes = sizeof(TreeNode);
    const auto visit = [&stats](const TreeNode& node, const auto& self) -> void {
        ++stats.nodes;
        // Capacity, not size, is what the vector has allocated. It already covers the children's
        // own TreeNodes, so only the root's size is added up front.
        stats.bytes += node.Children.capacity() * sizeof(TreeNode);
        if (node.Data.board)
            stats.bytes += sizeof(Board);
        if (node.Data.Data)
            stats.bytes += sizeof(CalcData);
        for (const TreeNode& child : node.Children)
            self(child, self);
    };
    visit(Root, visit);
    return stats;
}

}  // namespace ai
