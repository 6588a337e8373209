/*
 * Checks which links may be opened, how mail links are built, how text is shared and how lifecycle
 * changes reach subscribers. The opener, clipboard, notice and log sink are lambdas that record
 * into local variables, so no browser or window system is needed. Several tests use the one
 * PlatformServices::Get() instance and Lifecycle is static, so state carries over between tests;
 * the shared opener and the sleep hook are cleared before the locals they capture go away.
 */
#include "engine/platform/PlatformServices.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/Log.h"
#include "engine/platform/Lifecycle.h"

namespace engine {
namespace {

TEST(PlatformServicesTest, OnlyWebAndMailLinksAreOpened) {
    struct Case {
        std::string url;
        bool openable;
    };
    // The scheme is matched whole and without regard to case, so HTTP passes and httpsx does not.
    // A space or a line break inside an otherwise good link refuses it.
    for (const Case& c :
         {Case{"https://example.org/game?id=1", true}, Case{"HTTP://example.org", true},
          Case{"mailto:support@example.org?subject=a%20b", true}, Case{"file:///etc/passwd", false},
          Case{"javascript:alert(1)", false}, Case{"--help", false},
          Case{"https://example.org/a b", false}, Case{"https://example.org/\nrm", false},
          Case{"httpsx://x", false}, Case{"", false}}) {
        EXPECT_EQ(IsOpenableUrl(c.url), c.openable) << c.url;
    }

    auto& services = PlatformServices::Get();
    std::vector<std::string> opened, warnings;
    services.SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    LogSinkScope sink([&](LogLevel level, std::string_view line) {
        // Keeps warnings alone, so other log lines cannot upset the count of one below, which
        // belongs to the refused file link.
        if (level == LogLevel::Warning)
            warnings.emplace_back(line);
    });
    EXPECT_TRUE(services.OpenUrl("https://example.org"));
    EXPECT_FALSE(services.OpenUrl("file:///etc/passwd"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org"});
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("file:///etc/passwd"), std::string::npos);
    services.SetOpener(nullptr);
}

TEST(PlatformServicesTest, AStoresOwnSchemeOpensOnceAllowed) {
    auto& services = PlatformServices::Get();
    std::vector<std::string> opened;
    services.SetOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_FALSE(services.OpenUrl("appstream://org.example.Game"));
    services.AllowScheme("appstream");
    // The scheme is compared without case, but the opener receives the link as the caller wrote
    // it, capitals included.
    EXPECT_TRUE(services.OpenUrl("APPSTREAM://org.example.Game"));
    EXPECT_FALSE(services.OpenUrl("appstream://org.example.Game two"));
    EXPECT_FALSE(services.OpenUrl("appstreamx://org.example.Game"));
    EXPECT_FALSE(services.OpenUrl("file:///etc/passwd"));
    EXPECT_EQ(opened, std::vector<std::string>{"APPSTREAM://org.example.Game"});
    services.AllowScheme({});
    services.SetOpener(nullptr);
}

TEST(PlatformServicesTest, MailLinksEncodeSubjectAndBody) {
    // Encoding works on bytes: ü is two of them in UTF-8 and becomes %C3%BC. Letters and ~ . _ -
    // stay as they are, while the line break becomes %0D%0A.
    EXPECT_EQ(PercentEncode("a b+c&d=e?\r\n~._-ü"), "a%20b%2Bc%26d%3De%3F%0D%0A~._-%C3%BC");
    // The address keeps its + and @, but in the subject and body reserved characters are encoded;
    // the & in the body becomes %26 and so cannot begin another field.
    EXPECT_EQ(
        BuildMailLink("help+game@example.org", "Hi there", "Line 1\r\nVersion: 1.0&x"),
        "mailto:help+game@example.org?subject=Hi%20there&body=Line%201%0D%0AVersion%3A%201.0%26x");
    // An address cannot smuggle in its own query.
    EXPECT_EQ(BuildMailLink("a@b.c?cc=x", "", ""), "mailto:a@b.c%3Fcc%3Dx?subject=&body=");

    std::string opened;
    PlatformServices::Get().SetOpener([&](const std::string& url) {
        opened = url;
        return true;
    });
    EXPECT_TRUE(PlatformServices::Get().OpenMailLink("a@b.c", "S", "B"));
    EXPECT_EQ(opened, "mailto:a@b.c?subject=S&body=B");
    PlatformServices::Get().SetOpener(nullptr);
}

TEST(PlatformServicesTest, ShareCopiesAndShowsTheNotice) {
    PlatformServices services;
    EXPECT_FALSE(services.Share("text", "Copied"));  // no clipboard yet
    std::string clipboard, notice;
    services.SetClipboard([&](const std::string& text) {
        clipboard = text;
        return true;
    });
    services.SetNotice([&](const std::string& text) { notice = text; });
    EXPECT_TRUE(services.Share("Play with me: https://example.org", "Copied"));
    EXPECT_EQ(clipboard, "Play with me: https://example.org");
    EXPECT_EQ(notice, "Copied");
    notice.clear();
    // When the clipboard refuses the text the notice must stay silent, or the user would be told
    // of a copy that did not happen.
    services.SetClipboard([](const std::string&) { return false; });
    EXPECT_FALSE(services.Share("x", "Copied"));
    EXPECT_TRUE(notice.empty());
}

TEST(LifecycleTest, EventsAreRaisedOnRealChangesAndHooksGetTheCurrentSetting) {
    std::vector<bool> focus;
    auto sub = Lifecycle::FocusChanged.Subscribe([&](bool f) { focus.push_back(f); });
    // Three raises give two events: the repeated false is dropped as no change.
    Lifecycle::RaiseFocus(false);
    Lifecycle::RaiseFocus(false);
    Lifecycle::RaiseFocus(true);
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));

    int quits = 0;
    auto quitSub = Lifecycle::Quitting.Subscribe([&] { ++quits; });
    // Quit is raised once per run, however often the window system reports it.
    Lifecycle::RaiseQuit();
    // Quit may have been raised earlier in the same process, in which case this is 0. The checks
    // therefore accept 0 or 1 and forbid a second call.
    const int afterFirst = quits;
    Lifecycle::RaiseQuit();
    EXPECT_EQ(quits, afterFirst);
    EXPECT_LE(quits, 1);

    std::vector<SleepTimeout> applied;
    // This is set before the test installs its hook, and the hook is handed the current value on
    // installation, so applied starts with NeverSleep.
    Lifecycle::SetSleepTimeout(SleepTimeout::NeverSleep);
    Lifecycle::SetSleepHook([&](SleepTimeout t) { applied.push_back(t); });
    Lifecycle::SetSleepTimeout(SleepTimeout::SystemSetting);
    EXPECT_EQ(applied,
              (std::vector<SleepTimeout>{SleepTimeout::NeverSleep, SleepTimeout::SystemSetting}));
    Lifecycle::SetSleepHook(nullptr);

    std::vector<ScreenOrientation> orientations;
    auto orientationSub = Lifecycle::OrientationChanged.Subscribe(
        [&](ScreenOrientation o) { orientations.push_back(o); });
    Lifecycle::RaiseOrientation(ScreenOrientation::LandscapeLeft);
    Lifecycle::RaiseOrientation(ScreenOrientation::LandscapeLeft);
    Lifecycle::RaiseOrientation(ScreenOrientation::Portrait);
    EXPECT_EQ(orientations, (std::vector<ScreenOrientation>{ScreenOrientation::LandscapeLeft,
                                                            ScreenOrientation::Portrait}));
}

}  // namespace
}  // namespace engine
