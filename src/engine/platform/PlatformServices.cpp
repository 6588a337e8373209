/*
 * Hands links to the desktop, asks it for a mail program and shares text through the clipboard.
 * Mail links are built with their parts percent-encoded and then pass through OpenUrl, which
 * checks the scheme and characters before anything is started. Each outside action can be replaced
 * by a stored callback; without one, links and the mail check fall back to spawned programs, while
 * sharing fails.
 */
#include "engine/platform/PlatformServices.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <thread>

#include "engine/Log.h"

extern char** environ;

namespace engine {
namespace {

// Only the text is lowered, so the prefix must already be in lower case or it can never match.
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    }
    return true;
}

bool SpawnOpener(const std::string& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    // The argument array takes pointers to writable characters, hence the local string copies
    // above.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself, so the message is made from that and not from
    // errno.
    const int error = ::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Error(std::string("Cannot start xdg-open: ") + std::strerror(error));
        return false;
    }
    // Reap it whenever it ends, so no zombie is left behind.
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    return true;
}

// The first line xdg-mime prints for the mailto scheme ("" when it names none or fails).
std::string MailHandler() {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe; it has no use for the read
    // end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::string program = "xdg-mime", query = "query", what = "default",
                scheme = "x-scheme-handler/mailto";
    char* argv[] = {program.data(), query.data(), what.data(), scheme.data(), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, "xdg-mime", &actions, nullptr, argv, environ);
    // The parent must close its own write end before reading; otherwise read would never report
    // the end of the output and the loop below would hang.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; error == 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    if (error == 0)
        ::waitpid(pid, nullptr, 0);
    // Without a newline, find gives npos and substr keeps the whole output.
    return out.substr(0, out.find('\n'));
}

bool PlainCharacters(std::string_view url) {
    for (char c : url) {
        const auto u = static_cast<unsigned char>(c);
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
        // negative and count as control characters.
        if (u <= 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

}  // namespace

bool IsOpenableUrl(std::string_view url) {
    const bool scheme = StartsWithIgnoringCase(url, "https://") ||
                        StartsWithIgnoringCase(url, "http://") ||
                        StartsWithIgnoringCase(url, "mailto:");
    return scheme && PlainCharacters(url);
}

std::string PercentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // Unsigned, so that both halves index kHex from 0 to 15: a blank, 0x20, gives "%20". UTF-8
        // text is encoded byte by byte.
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 0x0f];
        }
    }
    return out;
}

std::string BuildMailLink(std::string_view address, std::string_view subject,
                          std::string_view body) {
    // The address keeps its '@' and '+'; anything that could end it early is encoded.
    std::string to;
    for (char c : address) {
        if (c == '@' || c == '+') {
            to += c;
        } else {
            // A "?" in the address becomes "%3F" and so cannot start the query part.
            to += PercentEncode(std::string_view(&c, 1));
        }
    }
    return "mailto:" + to + "?subject=" + PercentEncode(subject) + "&body=" + PercentEncode(body);
}

PlatformServices& PlatformServices::Get() {
    static PlatformServices instance;
    return instance;
}

bool PlatformServices::OpenUrl(std::string_view url) {
    const std::string link(url);
    std::string lowered;
    for (char c : extraScheme_)
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An empty scheme must be ruled out first, or the prefix would be just ":". The lowering above
    // meets the lower-case rule of StartsWithIgnoringCase.
    const bool extra =
        !lowered.empty() && StartsWithIgnoringCase(link, lowered + ":") && PlainCharacters(link);
    if (!extra && !IsOpenableUrl(link)) {
        // The log gets at most 200 bytes, with control characters replaced, so a link with line
        // breaks cannot spread over several log lines.
        std::string shown = link.substr(0, 200);
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                c = '?';
        }
        Log::Warning("Refused to open a link that is not http, https or mailto: " + shown);
        return false;
    }
    return opener_ ? opener_(link) : SpawnOpener(link);
}

bool PlatformServices::HasMailProgram() const {
    return mailCheck_ ? mailCheck_() : !MailHandler().empty();
}

bool PlatformServices::Share(std::string_view text, std::string_view notice) {
    if (!clipboard_) {
        Log::Warning("Cannot share: no clipboard");
        return false;
    }
    if (!clipboard_(std::string(text))) {
        Log::Warning("Cannot share: the clipboard refused the text");
        return false;
    }
    // The notice comes only after the clipboard took the text, and its absence does not make
    // sharing fail.
    if (notice_)
        notice_(std::string(notice));
    return true;
}

}  // namespace engine
