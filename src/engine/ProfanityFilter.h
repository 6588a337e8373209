#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace engine {

// Words no name may hold, one list per language: files "<CODE>.txt" in a folder, a
// word per line, "#" starting a comment line. A name holds a listed word when one of its words
// (runs of letters, or of digits, so "Bad123" holds "bad") is that word, ignoring case. Every
// list applies to every player: a name is seen in all languages.
class ProfanityFilter {
  public:
    // Reads every "*.txt" file of the folder; a missing folder or file is logged and the
    // filter keeps what it read.
    static ProfanityFilter LoadFolder(const std::filesystem::path& folder);

    // Adds one line of a list (blank lines and comments are skipped).
    void AddWord(std::string_view word);
    // The first listed word the text holds, none for a clean text.
    std::optional<std::string> FindListed(std::string_view text) const;
    bool Contains(std::string_view text) const { return FindListed(text).has_value(); }
    std::size_t Size() const { return words_.size(); }

  private:
    std::set<std::string, std::less<>> words_;
};

}  // namespace engine
