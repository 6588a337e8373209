/*
 * Finds listed words in a text by comparing whole words rather than substrings. List lines are
 * trimmed, lower-cased and put into a set; a text is lower-cased the same way, cut into runs of
 * letters or digits, and each run is looked up. Both sides must go through Lower, or entries with
 * capitals would not match.
 */
#include "engine/ProfanityFilter.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <vector>

#include "engine/Log.h"

namespace engine {
namespace {

enum class CharKind { Separator, Letter, Digit };

// Non-ASCII bytes belong to letters (umlauts, accents), so "Jürgen" stays one word.
CharKind KindOf(unsigned char c) {
    if (c >= 0x80 || std::isalpha(c))
        return CharKind::Letter;
    return std::isdigit(c) ? CharKind::Digit : CharKind::Separator;
}

// ASCII and the Latin-1 capitals of two-byte UTF-8 (À to Þ, not ×) in lower case.
std::string Lower(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c < 0x80) {
            out[i] = static_cast<char>(std::tolower(c));
        } else if (c == 0xC3 && i + 1 < out.size()) {
            auto next = static_cast<unsigned char>(out[i + 1]);
            // Lower case lies 0x20 above in this block: Ü is C3 9C and becomes C3 BC. The bound
            // 0x9E leaves out ß (C3 9F), which is already lower case.
            if (next >= 0x80 && next <= 0x9E && next != 0x97)
                out[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return out;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string current;
    CharKind kind = CharKind::Separator;
    for (char ch : Lower(text)) {
        const CharKind k = KindOf(static_cast<unsigned char>(ch));
        // A change of kind ends the word, so "Bad_Word7" gives "bad", "word" and "7". The clear is
        // needed because a moved-from string has no guaranteed content.
        if (k != kind && !current.empty())
            words.push_back(std::move(current)), current.clear();
        kind = k;
        if (k != CharKind::Separator)
            current.push_back(ch);
    }
    if (!current.empty())
        words.push_back(std::move(current));
    return words;
}

std::string_view Trimmed(std::string_view line) {
    // Stripping "\r" lets lists with Windows line endings match as well.
    const auto first = line.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

ProfanityFilter ProfanityFilter::LoadFolder(const std::filesystem::path& folder) {
    ProfanityFilter filter;
    std::error_code ec;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path());
    if (ec) {
        engine::Log::Warning("Failed to read word lists: " + folder.string());
        return filter;
    }
    // Directory order is unspecified; sorting makes the order of reading and of warnings
    // repeatable.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file);
        if (!in) {
            engine::Log::Warning("Failed to read word list: " + file.string());
            continue;
        }
        for (std::string line; std::getline(in, line);)
            filter.AddWord(line);
    }
    return filter;
}

void ProfanityFilter::AddWord(std::string_view word) {
    word = Trimmed(word);
    if (word.empty() || word.front() == '#')
        return;
    // The entry is stored whole, not split, so it matches only if it is a single run of letters or
    // of digits.
    words_.insert(Lower(word));
}

std::optional<std::string> ProfanityFilter::FindListed(std::string_view text) const {
    for (const std::string& word : Words(text))
        if (words_.contains(word))
            return word;
    return std::nullopt;
}

}  // namespace engine
