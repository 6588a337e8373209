/*
 * Tests the checks between downloaded text and the file system, the log and the store page. The
 * entry and store tests are tables with one verdict per input, while the others call a function on
 * a few chosen values. The PNG samples hold a header and zeros, so the size has to come from the
 * header.
 */
#include <gtest/gtest.h>

#include <string>

#include "PngSample.h"
#include "promo/AssetNames.h"
#include "promo/PngHeader.h"

namespace promo {
namespace {

using test::PngOfSize;

struct EntryCase {
    std::string entry;
    bool accepted;
};

TEST(AssetNamesTest, OnlyPlainRelativeEntriesWithSafeNamesAreAccepted) {
    // A name may have 64 characters, not 65. The percent sign is refused as well, since %2e is a
    // dot in a URL.
    const EntryCase cases[] = {
        {"DefaultRecApps/Icons/app_1.png", true},
        {"icon-2.PNG", true},
        {"a/" + std::string(64, 'n'), true},
        {"a/" + std::string(65, 'n'), false},
        {"../x", false},
        {"Icons/../../x.png", false},
        {"/etc/passwd", false},
        {"a//b", false},
        {"http://evil/x", false},
        {"x?y", false},
        {"@", false},
        {"user@evil/x.png", false},
        {"a\\b.png", false},
        {".", false},
        {"..", false},
        {"Icons/.", false},
        {"Icons/", false},
        {"", false},
        {"a b.png", false},
        {"a/b%2e%2e.png", false},
        {"a/\x01.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsRelativeEntry(c.entry), c.accepted) << '"' << c.entry << '"';
}

TEST(AssetNamesTest, JoinedPathsStayDirectlyInTheFolder) {
    const std::filesystem::path folder = "/data/RecGames/Assets";
    EXPECT_EQ(PathInside(folder, "icon.png"), folder / "icon.png");
    // Joined with operator/, an absolute name would replace the folder, and a/b would land one
    // level too deep.
    for (const char* name : {"../x", "..", ".", "/etc/passwd", "a/b", "", "x?y"})
        EXPECT_FALSE(PathInside(folder, name)) << name;
}

TEST(AssetNamesTest, LoggedTextCannotSplitTheLogLine) {
    // Line feed, carriage return and DEL each become one question mark; longer text is cut at 64
    // characters.
    EXPECT_EQ(Printable("a\nINFO forged\r\x7f"), "a?INFO forged??");
    EXPECT_EQ(Printable(std::string(100, 'x')).size(), 64u);
}

struct StoreCase {
    std::string url;
    bool opened;
};

TEST(AssetNamesTest, StorePagesOpenOnlyOnTheStoresHostOrScheme) {
    // The host must match as a whole: what stands before an @ is user info, and
    // flathub.org.evil.example is another host. Letter case does not matter, but a port does.
    const StoreCase cases[] = {
        {"https://flathub.org/apps/org.example.Sudoku", true},
        {"HTTPS://FLATHUB.ORG/apps/x", true},
        {"appstream://org.example.Sudoku", true},
        {"http://flathub.org/apps/x", false},
        {"https://flathub.org.evil.example/apps/x", false},
        {"https://flathub.org@evil.example/x", false},
        {"https://flathub.org:8443/x", false},
        {"https://evil.example/?flathub.org", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"appstream:", false},
        {"https://flathub.org/a b", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsStoreAddress(c.url, "flathub.org", "appstream"), c.opened) << c.url;
}

TEST(AssetNamesTest, PngSizeIsReadFromTheHeaderAlone) {
    auto size = PngSize(PngOfSize(70000, 3));
    ASSERT_TRUE(size);
    // 70000 is 0x00011170, so bytes read in the wrong order would give another number.
    EXPECT_EQ(size->width, 70000u);
    EXPECT_EQ(size->height, 3u);
    EXPECT_FALSE(PngSize("GIF89a........................"));
    EXPECT_FALSE(PngSize(PngOfSize(0, 5)));
    // Twenty bytes end after the width: 8 of signature, 8 of chunk length and type, 4 of width.
    // The type starts at offset 12, where the next check replaces it.
    EXPECT_FALSE(PngSize(PngOfSize(5, 5).substr(0, 20)));
    EXPECT_FALSE(PngSize(std::string(PngOfSize(5, 5)).replace(12, 4, "IDAT")));
}

}  // namespace
}  // namespace promo
