#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

// True for an http, https or mailto address without spaces or control characters: the only
// links the game hands to the system.
bool IsOpenableUrl(std::string_view url);

// Percent-encodes everything but letters, digits and "-._~" (a space becomes "%20").
std::string PercentEncode(std::string_view text);

// "mailto:" + address + "?subject=" + encoded subject + "&body=" + encoded body.
std::string BuildMailLink(std::string_view address, std::string_view subject,
                          std::string_view body);

// Links, mail and sharing through the desktop. Main thread only.
class PlatformServices {
  public:
    // Takes the checked URL; true when it was handed on.
    using Opener = std::function<bool(const std::string&)>;
    // Puts the text on the clipboard; true when it worked.
    using Clipboard = std::function<bool(const std::string&)>;
    using Notice = std::function<void(const std::string&)>;
    // Whether the desktop has a program for mailto links.
    using MailCheck = std::function<bool()>;

    static PlatformServices& Get();

    // Opens the link with xdg-open (spawned directly, no shell) unless an opener is set. Any
    // other scheme is refused and logged.
    bool OpenUrl(std::string_view url);
    bool OpenMailLink(std::string_view address, std::string_view subject, std::string_view body) {
        return OpenUrl(BuildMailLink(address, subject, body));
    }
    // The desktop's share sheet: the text goes to the clipboard and the notice is shown.
    bool Share(std::string_view text, std::string_view notice);
    // Shows the notice alone.
    void Notify(std::string_view notice) {
        if (notice_)
            notice_(std::string(notice));
    }
    // Asks xdg-mime for the mailto handler (spawned directly, no shell) unless a check is set.
    bool HasMailProgram() const;

    // Set by the back end (clipboard, notice) and by tests or headless runs (opener).
    void SetOpener(Opener opener) { opener_ = std::move(opener); }
    void SetClipboard(Clipboard clipboard) { clipboard_ = std::move(clipboard); }
    void SetNotice(Notice notice) { notice_ = std::move(notice); }
    void SetMailCheck(MailCheck check) { mailCheck_ = std::move(check); }
    // Lets links of one more scheme through ("appstream", a store's own links), with the same
    // checks for spaces and control characters.
    void AllowScheme(std::string scheme) { extraScheme_ = std::move(scheme); }

  private:
    Opener opener_;
    Clipboard clipboard_;
    Notice notice_;
    MailCheck mailCheck_;
    std::string extraScheme_;
};

}  // namespace engine
