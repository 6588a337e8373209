/*
 * Turns the command line into an Options value, or into one error message about the first argument
 * that does not fit. ParseOptions fills in the default folders, then walks the arguments once, and
 * each option overwrites its field, so the last of a repeated option wins. The small parsers above
 * it accept a text only as a whole and leave the wording of the error to the caller. Rules that
 * span several options are checked after the walk, which makes their order on the command line
 * irrelevant. Help and version are only recorded as flags here; acting on them is left to the
 * caller.
 */
#include "app/Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "settings/AssetsDir.h"

namespace app {

// The defaults and ranges in this text are typed by hand, so a change to a limit in ParseOptions
// or to a default in Options needs the same change here.
const char* const kUsage =
    "usage: checkers [options]\n"
    "  --data-dir DIR      preferences, saved games, checkers.log (default "
    "~/.local/share/checkers)\n"
    "  --assets-dir DIR    the game's assets (default: those installed with the program)\n"
    "  --headless          no window; a simulated clock of 60 frames a second, run flat out\n"
    "  --ask-consent       headless: ask for analytics consent at start-up as a window does\n"
    "  --script FILE       scripted input (see README.md)\n"
    "  --screenshot FILE   write a PNG of the last frame when the game ends\n"
    "  --open FILE         a PDN game file, shown move by move from the main menu\n"
    "  --autoplay          the computer plays the local side too, through whole matches\n"
    "  --games N           matches to play with --autoplay (default 1)\n"
    "  --rules RULES       brazilian or english (default: they alternate)\n"
    "  --difficulty D      1, 2 or 3 (default 2)\n"
    "  --seed N            repeatable choices of the computer\n"
    "  --online            with --autoplay: quick matches through the server (or a bot)\n"
    "  --friend-match ID   with --online: the friend match ID (A:B), or invited: the screens' one\n"
    "  --time-scale N      headless, online: at most N game seconds a real second (default 1)\n"
    "  --stop-after N      tests, online: the local side stops playing after N of its turns\n"
    "  --leave-after N     tests, online: the local side leaves on its turn after N turns\n"
    "  --cancel-search-after S  tests, online: the first search stops after S seconds\n"
    "  --lang CODE         interface language (default from LANG)\n"
    "  --server URL        the backend, as http://HOST:PORT (default: one started in the game)\n"
    "  --dev-sign-in NAME  development: Google/Facebook sign-in as NAME at the test provider\n"
    "  --log-level LEVEL   info, warning or error (default info)\n"
    "  --help              this text\n"
    "  --version           the program's version\n";

namespace {

// A whole number in [low, high] written in full, or none.
std::optional<long long> WholeNumber(const std::string& text, long long low, long long high) {
    long long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The ptr test is what demands the full text: "12x" parses as 12 but stops before the x, so it
    // is refused. An empty text, a leading space or a leading + fails in from_chars, and a number
    // too big for long long comes back as an error rather than wrapped.
    if (ec != std::errc{} || ptr != end || value < low || value > high)
        return std::nullopt;
    return value;
}

// A number in (0, high] written in full, or none.
std::optional<double> PositiveNumber(const std::string& text, double high) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars also reads "nan" and "inf". Writing the test as !(value > 0.0) refuses nan, for
    // which value <= 0.0 would be false, and the upper limit refuses inf.
    if (ec != std::errc{} || ptr != end || !(value > 0.0) || value > high)
        return std::nullopt;
    return value;
}

// Two ids of letters and digits joined by one ":".
bool IsMatchId(const std::string& text) {
    const auto colon = text.find(':');
    // Both sides of the colon need at least one character, so ":B" and "A:" fail here.
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return false;
    // Only the first colon is exempt, so "A1:B2" passes while "A:B:C" fails at its second colon.
    // The cast matters because isalnum is undefined for negative char values.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != colon && !std::isalnum(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// An http(s) address with a host; trailing slashes are dropped.
bool ParseServerUrl(std::string url, std::optional<std::string>& out) {
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        // The search starts after the scheme, so its own slashes do not count, but a path, query,
        // fragment or space behind the host is refused. The scheme must be in lower case, and the
        // port is neither required nor checked.
        if (url.size() > prefix.size() && url.rfind(prefix, 0) == 0 &&
            url.find_first_of(" /?#", prefix.size()) == std::string::npos) {
            out = url;
            return true;
        }
    }
    return false;
}

}  // namespace

std::filesystem::path DefaultDataDir() {
    // A variable that is set but empty counts as unset; otherwise the data would land in a
    // relative "checkers" folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "checkers";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "checkers";
    return std::filesystem::current_path() / "checkers-data";
}

std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    o.dataDir = DefaultDataDir();
    o.assetsDir = settings::DefaultAssetsDir();
    // Every element is read as an option from index 0, so the caller must leave the program name
    // out.
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // Splits at the first "=", so "--data-dir=a=b" gives the value "a=b". The value is copied
        // out before flag is cut, and short options such as -h are not split.
        if (auto eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag = flag.substr(0, eq);
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 >= args.size())
                return std::nullopt;
            // Moving i on makes the loop skip the consumed argument. The next argument is taken
            // whatever it looks like, even if it starts with "--".
            return args[++i];
        };
        auto needValue = [&](std::string& out) {
            auto v = value();
            // Catches both a missing value at the end of the line and an empty one, as in
            // "--lang=".
            if (!v || v->empty()) {
                error = flag + " needs a value";
                return false;
            }
            out = *v;
            return true;
        };
        std::string v;
        if (flag == "--headless" || flag == "--help" || flag == "-h" || flag == "--autoplay" ||
            flag == "--online" || flag == "--version" || flag == "--ask-consent") {
            // Without this check "--headless=no" would switch headless on.
            if (inlineValue) {
                error = flag + " takes no value";
                return std::nullopt;
            }
            if (flag == "--headless")
                o.headless = true;
            else if (flag == "--autoplay")
                o.autoplay.enabled = true;
            else if (flag == "--online")
                o.autoplay.online = true;
            else if (flag == "--version")
                o.version = true;
            else if (flag == "--ask-consent")
                o.askConsent = true;
            else
                o.help = true;
        } else if (flag == "--games") {
            if (!needValue(v))
                return std::nullopt;
            auto n = WholeNumber(v, 1, 100000);
            if (!n) {
                error = "--games must be a whole number from 1, not \"" + v + "\"";
                return std::nullopt;
            }
            o.autoplay.games = static_cast<int>(*n);
        } else if (flag == "--rules") {
            if (!needValue(v))
                return std::nullopt;
            if (const auto row = rules::FindRuleSet(v)) {
                o.autoplay.rules = row->ruleSet;
            } else {
                error = "--rules must be brazilian or english, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (flag == "--difficulty") {
            if (!needValue(v))
                return std::nullopt;
            auto n = WholeNumber(v, 1, 3);
            if (!n) {
                error = "--difficulty must be 1, 2 or 3, not \"" + v + "\"";
                return std::nullopt;
            }
            o.autoplay.difficulty = static_cast<int>(*n);
        } else if (flag == "--stop-after" || flag == "--leave-after") {
            if (!needValue(v))
                return std::nullopt;
            // Shared by two options: flag names the right one in the message and picks the field
            // to set. Starting at 1 means a given count is never 0.
            auto n = WholeNumber(v, 1, 10000);
            if (!n) {
                error = flag + " must be a whole number from 1 to 10000, not \"" + v + "\"";
                return std::nullopt;
            }
            (flag == "--stop-after" ? o.autoplay.stopAfter : o.autoplay.leaveAfter) =
                static_cast<int>(*n);
        } else if (flag == "--cancel-search-after") {
            if (!needValue(v))
                return std::nullopt;
            auto seconds = PositiveNumber(v, 3600.0);
            if (!seconds) {
                error =
                    "--cancel-search-after must be a number of seconds above 0, not \"" + v + "\"";
                return std::nullopt;
            }
            o.autoplay.cancelSearchAfter = *seconds;
        } else if (flag == "--time-scale") {
            if (!needValue(v))
                return std::nullopt;
            auto scale = PositiveNumber(v, 1000.0);
            if (!scale) {
                error = "--time-scale must be a number above 0 and up to 1000, not \"" + v + "\"";
                return std::nullopt;
            }
            o.timeScale = *scale;
        } else if (flag == "--friend-match") {
            if (!needValue(v))
                return std::nullopt;
            // The kInvitedFriendMatch word is let through before the two-id form is required.
            if (v != kInvitedFriendMatch && !IsMatchId(v)) {
                error = "--friend-match takes two PlayFab ids joined by \":\", not \"" + v + "\"";
                return std::nullopt;
            }
            o.autoplay.friendMatch = v;
        } else if (flag == "--seed") {
            if (!needValue(v))
                return std::nullopt;
            // The limits keep the cast to 32 bits lossless. 0 is a valid seed, distinct from no
            // seed because the field is optional.
            auto n = WholeNumber(v, 0, UINT32_MAX);
            if (!n) {
                error = "--seed must be a whole number from 0 to 4294967295, not \"" + v + "\"";
                return std::nullopt;
            }
            o.seed = static_cast<std::uint32_t>(*n);
        } else if (flag == "--data-dir") {
            if (!needValue(v))
                return std::nullopt;
            o.dataDir = v;
        } else if (flag == "--assets-dir") {
            if (!needValue(v))
                return std::nullopt;
            o.assetsDir = v;
        } else if (flag == "--script") {
            if (!needValue(v))
                return std::nullopt;
            // A folder would run nothing and still look like success.
            std::error_code ec;
            // With the error code the check does not throw. A path that does not exist is no
            // folder either, so it passes here.
            if (std::filesystem::is_directory(v, ec)) {
                error = "--script takes a file, not the folder \"" + v + "\"";
                return std::nullopt;
            }
            o.script = v;
        } else if (flag == "--open") {
            if (!needValue(v))
                return std::nullopt;
            o.open = v;
        } else if (flag == "--screenshot") {
            if (!needValue(v))
                return std::nullopt;
            // Only the file is made: a typo in the folder must not leave folders about.
            std::error_code ec;
            auto folder = std::filesystem::path(v).parent_path();
            if (std::filesystem::is_directory(v, ec)) {
                error = "--screenshot takes a file, not the folder \"" + v + "\"";
                return std::nullopt;
            }
            // A bare name such as "out.png" has an empty parent path and means the current folder,
            // so there is nothing to check. A failed lookup counts as a folder that does not
            // exist.
            if (!folder.empty() && !std::filesystem::is_directory(folder, ec)) {
                error = "--screenshot: the folder \"" + folder.string() + "\" does not exist";
                return std::nullopt;
            }
            o.screenshot = v;
        } else if (flag == "--lang") {
            if (!needValue(v))
                return std::nullopt;
            o.lang = v;
        } else if (flag == "--server") {
            if (!needValue(v))
                return std::nullopt;
            if (!ParseServerUrl(v, o.server)) {
                error = "--server takes http://HOST:PORT, not \"" + v + "\"";
                return std::nullopt;
            }
        } else if (flag == "--dev-sign-in") {
            if (!needValue(v))
                return std::nullopt;
            // Taking unsigned char keeps bytes above 127 valid as arguments to isalnum.
            if (v.size() > 32 || !std::all_of(v.begin(), v.end(), [](unsigned char c) {
                    return std::isalnum(c) || c == '_';
                })) {
                error = "--dev-sign-in takes up to 32 letters, digits or _, not \"" + v + "\"";
                return std::nullopt;
            }
            o.devSignIn = v;
        } else if (flag == "--log-level") {
            if (!needValue(v))
                return std::nullopt;
            // ParseLevel writes straight into the options, so there is no value to copy
            // afterwards.
            if (!engine::Log::ParseLevel(v, o.logLevel)) {
                error = "--log-level must be info, warning or error, not \"" + v + "\"";
                return std::nullopt;
            }
        } else {
            // No value has been taken on this path, so args[i] is still the option itself, shown
            // in full with any "=value" part.
            error = "unknown option \"" + args[i] + "\"";
            return std::nullopt;
        }
    }
    // Waiting until the loop is done lets "--online --autoplay" work in either order. "--online"
    // alone fails, and so does "--autoplay --stop-after 3", because the test aids need both
    // switches.
    if ((o.autoplay.online || o.autoplay.friendMatch || o.autoplay.stopAfter ||
         o.autoplay.leaveAfter || o.autoplay.cancelSearchAfter) &&
        !(o.autoplay.enabled && o.autoplay.online)) {
        error = "--online and the online test aids need --autoplay --online";
        return std::nullopt;
    }
    // Copied after the loop so the autoplay settings get the final scale, or the default of 1 when
    // none was given.
    o.autoplay.timeScale = o.timeScale;
    return o;
}

}  // namespace app
