/*
 * Reads draughts game text into PdnGame records. Reader.Games skips blanks and lets Next choose a
 * handler by the next character: tags, words, or comments, variations and annotation codes that
 * are passed over. Tags and moves collect in game_ until a result token, a tag after moves or the
 * end of the text closes it into games_. The first error stops the reading and is returned instead
 * of the games. Moves depend on the tags read before them, since the GameType tag decides how
 * squares are numbered.
 */
#include <array>
#include <cctype>

#include "records/GameType.h"
#include "records/Pdn.h"
#include "records/Squares.h"

namespace records {
namespace {

constexpr std::array<std::string_view, 7> kResults = {"1-0", "0-1", "1/2-1/2", "*",
                                                      "2-0", "0-2", "1-1"};

// Covers moves, move numbers, results and annotation marks alike, so "12.11-15!" arrives as one
// word and is taken apart later.
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == 'x' || c == ':' ||
           c == '/' || c == '.' || c == '*' || c == '?' || c == '!';
}

// The limit of two digits also keeps std::stoi within range in Move.
bool IsNumber(const std::string& s) {
    return !s.empty() && s.size() <= 2 && s.find_first_not_of("0123456789") == std::string::npos;
}

// Reads the text character by character, counting lines and columns for messages.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    std::variant<std::vector<PdnGame>, PdnError> Games() {
        while (true) {
            SkipBlanks();
            if (AtEnd())
                break;
            if (auto error = Next())
                return *error;
        }
        // The text may end without a result token; the last game is then kept with the result "*".
        if (open_)
            games_.push_back(std::move(game_));
        return std::move(games_);
    }

  private:
    std::optional<PdnError> Next() {
        const char c = Peek();
        if (c == '[')
            return Tag();
        if (c == '{')
            return SkipUntil('}', "a comment");
        if (c == ';')
            return SkipLine();
        if (c == '(')
            return SkipVariation();
        // An annotation code such as "$12" is dropped with all its digits.
        if (c == '$') {
            Take();
            while (!AtEnd() && std::isdigit(static_cast<unsigned char>(Peek())))
                Take();
            return std::nullopt;
        }
        if (IsWordChar(c))
            return Word();
        return Error("unexpected character '" + std::string(1, c) + "'");
    }

    std::optional<PdnError> Tag() {
        // Tags that follow other tags join the same game; only moves before them make them start a
        // new one.
        if (open_ && (!game_.moves.empty() || movesStarted_))
            EndGame();  // a game without a result token ends where the next one's tags begin
        open_ = true;
        Take();
        std::string name;
        while (!AtEnd() && std::isalnum(static_cast<unsigned char>(Peek())))
            name += Take();
        SkipBlanks();
        if (name.empty() || AtEnd() || Peek() != '"')
            return Error("a tag reads [Name \"value\"]");
        Take();
        std::string value;
        while (!AtEnd() && Peek() != '"' && Peek() != '\n') {
            // A backslash is dropped and the character after it taken as it is, so \" puts a quote
            // in the value instead of ending it.
            if (Peek() == '\\')
                Take();
            if (!AtEnd())
                value += Take();
        }
        if (AtEnd() || Peek() != '"')
            return Error("the tag's value has no closing quote");
        Take();
        SkipBlanks();
        if (AtEnd() || Peek() != ']')
            return Error("the tag has no closing ']'");
        Take();
        game_.tags.emplace_back(std::move(name), std::move(value));
        return std::nullopt;
    }

    std::optional<PdnError> Word() {
        // Remembered before reading, so that a message points to the start of the word and not
        // past it.
        const std::size_t line = line_, column = column_;
        std::string word;
        while (!AtEnd() && IsWordChar(Peek()))
            word += Take();
        // Tested before the moves, as "1-0" would otherwise be read as a move between squares 1
        // and 0.
        for (const std::string_view result : kResults)
            if (word == result) {
                // Makes no difference to EndGame, which stores the game either way: a lone result
                // token gives a game without moves.
                open_ = true;
                game_.result = word;
                EndGame();
                return std::nullopt;
            }
        // A move number, "12." or "12...", perhaps glued to its move.
        std::size_t digits = 0;
        while (digits < word.size() && std::isdigit(static_cast<unsigned char>(word[digits])))
            ++digits;
        std::size_t dots = digits;
        while (dots < word.size() && word[dots] == '.')
            ++dots;
        std::size_t skipped = 0;
        // Digits count as a move number only when a dot follows: "12.11-15" loses three characters
        // and leaves "11-15", with the column moved on by 3, while a plain "11-15" stays whole.
        if (digits > 0 && dots > digits) {
            word.erase(0, dots);
            skipped = dots;
        }
        // The number stood apart from its move, which comes as the next word.
        if (word.empty())
            return std::nullopt;
        return Move(word, line, column + skipped);
    }

    std::optional<PdnError> Move(std::string word, std::size_t line, std::size_t column) {
        while (!word.empty() && (word.back() == '?' || word.back() == '!'))
            word.pop_back();  // annotation marks
        PdnMove move{.line = line, .column = column};
        move.capture = word.find_first_of("x:") != std::string::npos;
        // Worked out from the tags collected so far, so a GameType tag has to stand before the
        // moves it governs.
        const bool inverted = GameTypeOf(game_).inverted;
        std::size_t start = 0;
        // Equality is let through so that a separator at the end, as in "11-", still has its empty
        // last name checked by ParseSquare.
        while (start <= word.size()) {
            // A capture is split at "x" or ":" only, so "a1xd4xf2" gives three squares; a "-"
            // inside it stays in the name.
            const std::size_t end = word.find_first_of(move.capture ? "x:" : "-", start);
            std::string name = word.substr(start, end - start);
            // Turns the board round for numbers only: 11 becomes 22, and algebraic names stay as
            // written.
            if (inverted && IsNumber(name))
                name = std::to_string(33 - std::stoi(name));
            const auto square = ParseSquare(name);
            if (!square)
                return PdnError{line, column, "bad move \"" + word + "\""};
            move.squares.push_back(*square);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        // A move needs a start and at least one landing.
        if (move.squares.size() < 2)
            return PdnError{line, column, "bad move \"" + word + "\""};
        open_ = true;
        movesStarted_ = true;
        game_.moves.push_back(std::move(move));
        return std::nullopt;
    }

    // Ends at the first closing character, so comments do not nest. An unclosed one is reported
    // where it opened, as the reader is at the end of the text by then.
    std::optional<PdnError> SkipUntil(char close, const char* what) {
        const std::size_t line = line_, column = column_;
        Take();
        while (!AtEnd() && Peek() != close)
            Take();
        if (AtEnd())
            return PdnError{line, column, std::string(what) + " is never closed"};
        Take();
        return std::nullopt;
    }

    std::optional<PdnError> SkipLine() {
        while (!AtEnd() && Peek() != '\n')
            Take();
        return std::nullopt;
    }

    // Variations nest and may hold comments; none of it is played.
    std::optional<PdnError> SkipVariation() {
        const std::size_t line = line_, column = column_;
        int depth = 0;
        while (!AtEnd()) {
            const char c = Peek();
            if (c == '{') {
                // Comments are skipped whole so that a bracket inside one does not change the
                // depth: "(11-15 {:)} 22-18)" ends at the last bracket.
                if (auto error = SkipUntil('}', "a comment"))
                    return error;
                continue;
            }
            Take();
            // The opening bracket is still unread on entry, so it raises the depth to 1 and its
            // partner brings it back to 0.
            if (c == '(')
                ++depth;
            else if (c == ')' && --depth == 0)
                return std::nullopt;
        }
        return PdnError{line, column, "a variation is never closed"};
    }

    void EndGame() {
        games_.push_back(std::move(game_));
        // A moved-from game has no dependable content; a fresh one also brings back the result
        // "*".
        game_ = PdnGame{};
        open_ = false;
        movesStarted_ = false;
    }

    void SkipBlanks() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek())))
            Take();
    }
    bool AtEnd() const { return at_ >= text_.size(); }
    char Peek() const { return text_[at_]; }
    // Like Peek, needs AtEnd to be false. Text is consumed only here, which keeps line_ and
    // column_ in step with at_.
    char Take() {
        const char c = text_[at_++];
        if (c == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        return c;
    }
    PdnError Error(std::string message) const { return {line_, column_, std::move(message)}; }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t line_ = 1;
    std::size_t column_ = 1;
    PdnGame game_;
    bool open_ = false;
    bool movesStarted_ = false;
    std::vector<PdnGame> games_;
};

}  // namespace

std::string PdnGame::Tag(std::string_view name) const {
    // The first tag of the name wins when a file repeats it. An empty result can also mean a tag
    // with an empty value.
    for (const auto& [key, value] : tags)
        if (key == name)
            return value;
    return {};
}

void PdnGame::SetTag(std::string_view name, std::string value) {
    // An existing tag keeps its place in the order; a new one goes to the end.
    for (auto& [key, old] : tags)
        if (key == name) {
            old = std::move(value);
            return;
        }
    tags.emplace_back(std::string(name), std::move(value));
}

std::string PdnError::Text() const {
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + message;
}

std::variant<std::vector<PdnGame>, PdnError> ParsePdn(std::string_view text) {
    // The Reader only views the text and gives its games away at the end, so each parse makes its
    // own.
    return Reader(text).Games();
}

}  // namespace records
