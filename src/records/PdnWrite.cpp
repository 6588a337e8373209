/*
 * Turns a PdnGame into PDN text: tag lines, a blank line, then numbered moves and the result,
 * wrapped to a fixed width. WriteMove and WritePdn both go through MoveText, so a single move
 * reads the same alone as inside a whole game. The game type decides how squares are named.
 */
#include "records/GameType.h"
#include "records/Pdn.h"
#include "records/Squares.h"

namespace records {
namespace {

constexpr std::size_t kLineWidth = 79;

std::string Quoted(std::string_view value) {
    std::string text = "\"";
    for (const char c : value) {
        // An unescaped quote would end the tag value early.
        if (c == '"' || c == '\\')
            text += '\\';
        text += c;
    }
    return text + '"';
}

std::string MoveText(const PdnMove& move, const GameTypeInfo& type) {
    std::string text;
    for (const rules::Coords& square : move.squares) {
        if (!text.empty())
            text += move.capture ? 'x' : '-';
        // Subtracting from 33 turns the board half round: 1 becomes 32 and 12 becomes 21.
        // Algebraic names ignore the flag.
        if (type.inverted && type.notation == Notation::Numeric)
            text += std::to_string(33 - SquareNumber(square));
        else
            text += SquareName(square, type.notation);
    }
    return text;
}

// Appends words, breaking the line before one that would pass the width.
class Wrapper {
  public:
    void Add(const std::string& word) {
        // The 1 is the joining space: a line of 70 takes a word of 8 but not of 9. A longer word
        // than the width is never split.
        if (!line_.empty() && line_.size() + 1 + word.size() > kLineWidth) {
            text_ += line_ + '\n';
            line_.clear();
        }
        line_ += (line_.empty() ? "" : " ") + word;
    }
    std::string Take() { return text_ + line_ + '\n'; }

  private:
    std::string text_;
    std::string line_;
};

}  // namespace

std::string WriteMove(const PdnMove& move, const PdnGame& game) {
    return MoveText(move, GameTypeOf(game));
}

std::string WritePdn(const PdnGame& game) {
    std::string text;
    for (const auto& [name, value] : game.tags)
        text += '[' + name + ' ' + Quoted(value) + "]\n";
    text += '\n';
    const GameTypeInfo type = GameTypeOf(game);
    Wrapper words;
    // A position where the second colour moves first numbers its first move "1...".
    std::size_t ply = type.secondMovesFirst ? 1 : 0;
    // Starting at ply 1 leaves the first move without a number of its own; the next, at ply 2,
    // gets "2. ".
    if (ply == 1 && !game.moves.empty())
        words.Add("1...");
    for (const PdnMove& move : game.moves) {
        // A move number stays on the line of its move.
        const std::string number = ply % 2 == 0 ? std::to_string(ply / 2 + 1) + ". " : "";
        words.Add(number + MoveText(move, type));
        ++ply;
    }
    words.Add(game.result);
    return text + words.Take();
}

}  // namespace records
