/*
 * Tests word matching on a small list built in memory, then loading from a temporary folder, then
 * the lists shipped with the program. Text is split into words and compared in lower case, and a
 * match returns the listed word in that form.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/ProfanityFilter.h"

namespace engine::test {
namespace {

namespace fs = std::filesystem;

ProfanityFilter Listing(std::initializer_list<const char*> words) {
    ProfanityFilter filter;
    for (const char* word : words)
        filter.AddWord(word);
    return filter;
}

TEST(ProfanityFilter, FindsListedWordsAsWholeWordsIgnoringCase) {
    // Of the five entries three count: the padded one is trimmed, while the comment and the empty
    // string are dropped. That is the size checked at the end.
    const ProfanityFilter filter = Listing({"bad", "Scheiße", "  merda  ", "# a comment", ""});
    struct Case {
        const char* text;
        const char* found;  // none: clean
    } cases[] = {
        {"bad", "bad"},
        {"BAD", "bad"},
        {"so bad", "bad"},
        {"Bad123", "bad"},       // letters and digits are separate words
        {"x_bad.y", "bad"},      // separators split words
        {"SCHEISSE", nullptr},   // a different spelling is a different word
        {"SCHEIßE", "scheiße"},  // umlauts and ß compare by their lower case
        {"ScHEIßE", "scheiße"},
        {"Merda!", "merda"},
        {"badminton", nullptr},  // inside a longer word: not listed
        {"Player#4821", nullptr},
        {"Jürgen_42!", nullptr},
        {"", nullptr},
        {"# a comment", nullptr},  // comment lines are not words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto found = filter.FindListed(c.text);
        if (c.found)
            EXPECT_EQ(found, c.found);
        else
            EXPECT_FALSE(found) << *found;
    }
    EXPECT_EQ(filter.Size(), 3u);
}

TEST(ProfanityFilter, ReadsEveryListOfAFolderAndReportsAMissingOne) {
    const fs::path dir = fs::temp_directory_path() / ("words-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The Windows line ending must not become part of "bad". The two .txt files give bad, worse
    // and schlimm, so the size is 3; the header line and the .md file add nothing.
    std::ofstream(dir / "EN.txt") << "# English\nbad\r\nworse\n";
    std::ofstream(dir / "DE.txt") << "schlimm\n";
    std::ofstream(dir / "notes.md") << "ignored\n";
    const ProfanityFilter filter = ProfanityFilter::LoadFolder(dir);
    EXPECT_EQ(filter.Size(), 3u);
    EXPECT_TRUE(filter.Contains("Worse"));
    EXPECT_TRUE(filter.Contains("so schlimm"));
    EXPECT_FALSE(filter.Contains("ignored"));
    fs::remove_all(dir);

    EXPECT_EQ(ProfanityFilter::LoadFolder(dir).Size(), 0u);  // gone: empty, logged
}

TEST(ProfanityFilter, TheShippedListsCoverEveryLanguage) {
    // The path is fixed at compile time and points at the real assets, so editing a shipped list
    // can fail this test.
    const fs::path lists = fs::path(CHECKERS_ASSETS_DIR) / "Profanity";
    for (const char* code : {"EN", "DE", "FR", "ES", "PT(BR)", "IT"}) {
        SCOPED_TRACE(code);
        const fs::path file = lists / (std::string(code) + ".txt");
        ASSERT_TRUE(fs::exists(file));
        ProfanityFilter one;
        std::ifstream in(file);
        // Lines go in raw, because AddWord skips comments and blanks itself. The minimum of 5
        // therefore counts real words.
        for (std::string line; std::getline(in, line);)
            one.AddWord(line);
        EXPECT_GE(one.Size(), 5u);
    }
    const ProfanityFilter all = ProfanityFilter::LoadFolder(lists);
    // One word per language, in the order of the codes above. The capital in the first also checks
    // case folding on the merged list.
    for (const char* word : {"Shit", "arschloch", "merde", "mierda", "caralho", "cazzo"})
        EXPECT_TRUE(all.Contains(word)) << word;
}

}  // namespace
}  // namespace engine::test
