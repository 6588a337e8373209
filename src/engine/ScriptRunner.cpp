/*
 * Parses a text script into commands and plays them against a running game. Parse checks the whole
 * script up front, so Run can rely on the verbs and arguments it gets. Tick, meant to be called
 * repeatedly as the game runs, executes commands until one has to wait, one uses up the frame, or
 * the script ends or fails. A log sink collects lines for the log commands, which search forward
 * from a shared cursor. The first failure ends the script and asks the runtime to quit with code
 * 1.
 */
#include "engine/ScriptRunner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

#include "engine/Runtime.h"
#include "engine/render/DrawOrder.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/UiEvents.h"
#include "engine/widgets/InputField.h"

namespace engine {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is cut only at the end, where files with CRLF line ends leave it.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Cuts the first word off s and leaves the trimmed remainder there: "tap object Menu/Play" returns
// "tap" and leaves "object Menu/Play". On empty input both are empty.
std::string_view NextWord(std::string_view& s) {
    s = Trim(s);
    auto end = s.find_first_of(" \t");
    std::string_view word = s.substr(0, end);
    s = end == std::string_view::npos ? std::string_view{} : Trim(s.substr(end));
    return word;
}

// Seconds are plain digits with an optional fraction, below a billion (about 31 years): far
// more than any real wait, so "wait 1000000" still means "until the run ends", while 1e300,
// inf or 1e999, which would hang the run or overflow, are refused.
constexpr std::size_t kMaxSecondDigits = 9;

bool PlainSeconds(std::string_view s) {
    auto dot = s.find('.');
    auto whole = s.substr(0, dot);
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // Only the whole part is limited: "999999999" passes, "1000000000" has ten digits and does
    // not. ".5" and "5." are accepted, a lone "." is not.
    return !s.empty() && s != "." && whole.size() <= kMaxSecondDigits &&
           std::all_of(whole.begin(), whole.end(), isDigit) &&
           (dot == std::string_view::npos ||
            std::all_of(s.begin() + static_cast<std::ptrdiff_t>(dot) + 1, s.end(), isDigit));
}

std::optional<double> Seconds(std::string_view s) {
    double v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The shape check is needed besides the parse, since from_chars also takes "inf", "-1" and
    // "1e3". Comparing p with the end refuses trailing characters, as in "5s".
    if (!PlainSeconds(s) || ec != std::errc() || p != s.data() + s.size())
        return std::nullopt;
    return v;
}

// A number, but not one a wait can take (an exponent, inf, a billion seconds or more).
bool AbsurdSeconds(std::string_view s) {
    double v = 0;
    // The error code is deliberately not tested: for 1e999 from_chars reports out of range but
    // still moves p to the end, and that input has to count as a number here.
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return !s.empty() && p == s.data() + s.size() && !Seconds(s);
}

// A log text, optionally in double quotes; for wait-until-log a trailing number is the
// time-out.
bool ReadText(std::string_view rest, bool timeout, ScriptCommand& c, std::string& error) {
    rest = Trim(rest);
    c.seconds = ScriptRunner::kDefaultLogTimeout;
    if (!rest.empty() && rest.front() == '"') {
        // The text ends at the very next quote; there is no escape, so a quoted text cannot
        // contain one.
        auto close = rest.find('"', 1);
        if (close == std::string_view::npos) {
            error = "missing closing quote";
            return false;
        }
        c.text = std::string(rest.substr(1, close - 1));
        rest = Trim(rest.substr(close + 1));
        if (!rest.empty()) {
            auto s = timeout ? Seconds(rest) : std::nullopt;
            if (!s) {
                error = "unexpected \"" + std::string(rest) + "\" after the text";
                return false;
            }
            c.seconds = *s;
        }
    } else {
        auto space = rest.find_last_of(" \t");
        // Without quotes the last word is taken as the time-out if it reads as seconds: "level
        // loaded 5" waits 5 s for "level loaded". A text that itself ends in a number needs
        // quotes. A single word such as "5" has no space before it and stays the text.
        if (timeout && space != std::string_view::npos) {
            if (auto s = Seconds(rest.substr(space + 1))) {
                c.seconds = *s;
                rest = Trim(rest.substr(0, space));
            }
        }
        c.text = std::string(rest);
    }
    if (c.text.empty()) {
        error = "missing text";
        return false;
    }
    return true;
}

bool IsPointerVerb(std::string_view verb) {
    return verb == "tap" || verb == "press" || verb == "move" || verb == "release";
}

// Names match exactly, including case. Parse refuses whatever is not in this table, which is why
// Run can dereference the result without a check.
std::optional<Key> KeyNamed(std::string_view name) {
    static constexpr std::pair<std::string_view, Key> kKeys[] = {{"Escape", Key::Escape},
                                                                 {"Enter", Key::Enter},
                                                                 {"Backspace", Key::Backspace},
                                                                 {"F11", Key::Fullscreen},
                                                                 {"Alt+Enter", Key::Fullscreen},
                                                                 {"Left", Key::Left},
                                                                 {"Right", Key::Right},
                                                                 {"Home", Key::Home},
                                                                 {"End", Key::End},
                                                                 {"Ctrl+Z", Key::Undo}};
    for (const auto& [text, key] : kKeys)
        if (name == text)
            return key;
    return std::nullopt;
}

}  // namespace

// Returns the commands in script order, or none with the first problem in error, prefixed by its
// line number. An empty script gives an empty list, not a failure.
std::optional<std::vector<ScriptCommand>> ScriptRunner::Parse(std::string_view text,
                                                              std::string& error) {
    std::vector<ScriptCommand> out;
    int lineNo = 0;
    for (std::size_t pos = 0; pos <= text.size();) {
        auto nl = text.find('\n', pos);
        std::string_view line =
            Trim(text.substr(pos, nl == std::string_view::npos ? nl : nl - pos));
        // After the last line pos goes one past the size, which ends the loop; stopping at the
        // size itself would not do, as the loop still accepts that value.
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Counted before blank lines and comments are skipped, so that reported numbers match the
        // script as written.
        ++lineNo;
        if (line.empty() || line.front() == '#')
            continue;
        ScriptCommand c;
        c.line = lineNo;
        std::string_view rest = line;
        c.verb = std::string(NextWord(rest));
        std::string why;
        if (IsPointerVerb(c.verb)) {
            c.kind = std::string(NextWord(rest));
            // The whole remainder is the target, so object paths may contain spaces.
            c.text = std::string(Trim(rest));
            if (c.kind != "object" && c.kind != "token" && c.kind != "square")
                why = c.verb + " needs object, token or square";
            else if (c.text.empty())
                why = c.verb + " " + c.kind + " needs a target";
        } else if (c.verb == "type") {
            // For this verb kind holds the path of the field. It is read as one word, so unlike a
            // pointer target it cannot contain spaces.
            c.kind = std::string(NextWord(rest));
            if (c.kind.empty())
                why = "type needs a path and a text";
            else
                ReadText(rest, false, c, why);
        } else if (c.verb == "key") {
            c.text = std::string(Trim(rest));
            if (!KeyNamed(c.text))
                why =
                    "key needs Escape, Enter, Backspace, Left, Right, Home, End, F11, Alt+Enter "
                    "or Ctrl+Z";
        } else if (c.verb == "send") {
            c.text = std::string(Trim(rest));
            if (c.text.empty() || c.text.find_first_of(" \t") != std::string::npos)
                why = "send needs one event name";
        } else if (c.verb == "drop") {
            c.text = std::string(Trim(rest));
            if (c.text.empty())
                why = "drop needs a file path";
        } else if (c.verb == "wait") {
            auto s = Seconds(Trim(rest));
            if (s)
                c.seconds = *s;
            else if (AbsurdSeconds(Trim(rest)))
                why = "wait takes plain digits below 1000000000 seconds, not " +
                      std::string(Trim(rest));
            else
                why = "wait needs a number of seconds";
        } else if (c.verb == "wait-until-log" || c.verb == "expect-log") {
            ReadText(rest, c.verb == "wait-until-log", c, why);
        } else if (c.verb == "screenshot") {
            c.text = std::string(Trim(rest));
            if (c.text.empty())
                why = "screenshot needs a file name";
        } else if (c.verb == "quit") {
            if (!Trim(rest).empty())
                why = "quit takes nothing after it";
        } else {
            why = "unknown command \"" + c.verb + "\"";
        }
        if (!why.empty()) {
            error = "line " + std::to_string(lineNo) + ": " + why;
            return std::nullopt;
        }
        out.push_back(std::move(c));
    }
    return out;
}

ScriptRunner::ScriptRunner(std::vector<ScriptCommand> commands, Runtime& runtime,
                           Screenshot screenshot)
    : commands_(std::move(commands)),
      runtime_(runtime),
      screenshot_(std::move(screenshot)),
      sink_([this](LogLevel, std::string_view line) {
          // The lock lets lines arrive from other threads while SeekLog reads. SeekLog takes the
          // same mutex, so nothing should log while holding it.
          std::lock_guard lock(mutex_);
          lines_.emplace_back(line);
      }) {}

// Callers still return normally after this; Tick notices the failure through Failed(). Moving
// next_ to the end leaves no command to run.
void ScriptRunner::Fail(const ScriptCommand& c, const std::string& reason) {
    failure_ = "line " + std::to_string(c.line) + ": " + reason;
    Log::Error("[Script] failed at " + failure_);
    next_ = commands_.size();
    runtime_.RequestQuit(1);
}

// A match moves the cursor just past the found line, so two expect-log commands for the same text
// need two such lines, and lines passed over are not searched again. Without a match the cursor
// stays, and the next call rescans from the same place.
bool ScriptRunner::SeekLog(const std::string& text) {
    std::lock_guard lock(mutex_);
    for (std::size_t i = cursor_; i < lines_.size(); ++i) {
        if (lines_[i].find(text) != std::string::npos) {
            cursor_ = i + 1;
            return true;
        }
    }
    return false;
}

void ScriptRunner::Tick() {
    while (!Finished() && !runtime_.QuitRequested()) {
        const ScriptCommand& c = commands_[next_];
        // One pointer event or key per frame, as a player would.
        const bool oneAFrame = IsPointerVerb(c.verb) || c.verb == "key" || c.verb == "drop";
        // Not finished yet: next_ and deadline_ stay as they are, so the next Tick runs the same
        // command against the same deadline.
        if (!Run(c))
            return;
        // Must come before the increment, because Fail has already put next_ at the end of the
        // list.
        if (Failed())
            return;
        ++next_;
        // Each waiting command sets its own deadline on its first run; a leftover one would cut
        // the next wait short.
        deadline_.reset();
        if (oneAFrame)
            return;
    }
}

// Focuses the field and types into it as a player would (limits apply); the text is not
// logged, it may be a password.
bool ScriptRunner::Type(const ScriptCommand& c) {
    SceneObject* target = runtime_.Scenes().Find(c.kind);
    InputField* field = target ? target->GetComponent<InputField>() : nullptr;
    if (!field) {
        Fail(c, "no input field at " + c.kind);
        return true;
    }
    Log::Info("[Script] type into " + c.kind);
    // The tap alone is not proof: the field must also have taken the focus before text goes in.
    if (!runtime_.GetInput().Tap(*target) || !field->Focused()) {
        Fail(c, c.kind + " is inactive or takes no input");
        return true;
    }
    field->Insert(c.text);
    runtime_.GetInput().SetFocus(nullptr);
    return true;
}

// Returns null only after calling Fail, so callers just return. Kinds other than "object" are
// resolved by lookups registered in ScriptTargets, which keeps this runner free of game-specific
// knowledge.
SceneObject* ScriptRunner::Target(const ScriptCommand& c) {
    if (c.kind == "object") {
        SceneObject* target = runtime_.Scenes().Find(c.text);
        if (!target)
            Fail(c, "no object at " + c.text);
        return target;
    }
    const auto* lookup = ScriptTargets::Instance().Find(c.kind);
    if (!lookup) {
        Fail(c, "nothing resolves \"" + c.verb + " " + c.kind + "\" yet");
        return nullptr;
    }
    SceneObject* target = (*lookup)(c.text);
    if (!target)
        Fail(c, "no " + c.kind + " at " + c.text);
    return target;
}

void ScriptRunner::Point(const ScriptCommand& c) {
    SceneObject* target = Target(c);
    if (!target)
        return;
    Log::Info("[Script] " + c.verb + " " + c.kind + " " + c.text);
    Input& input = runtime_.GetInput();
    // A tap is delivered to the object itself and reports refusal. The other verbs pass only a
    // position, so a press on one object followed by a move and a release on another makes a drag.
    if (c.verb == "tap") {
        if (!input.Tap(*target))
            Fail(c, c.kind + " " + c.text + " is inactive or takes no taps");
        return;
    }
    // Pointer events at the object's centre, through hit testing as the mouse's would go.
    const Vec2 at = WorldRect(*target).Center();
    if (c.verb == "press")
        input.PointerDown(at);
    else if (c.verb == "move")
        input.PointerMove(at);
    else
        input.PointerUp(at);
}

// False means "call again next frame" and comes only from the two waits. A failed command returns
// true as well, having called Fail.
bool ScriptRunner::Run(const ScriptCommand& c) {
    if (IsPointerVerb(c.verb)) {
        Point(c);
        return true;
    }
    if (c.verb == "key") {
        Log::Info("[Script] key " + c.text);
        runtime_.GetInput().KeyPress(*KeyNamed(c.text));
        return true;
    }
    if (c.verb == "drop") {
        Log::Info("[Script] drop " + c.text);
        runtime_.GetInput().FileDrop(c.text);
        return true;
    }
    if (c.verb == "send") {
        Log::Info("[Script] send " + c.text);
        runtime_.GetUiEvents().Send(c.text);
        return true;
    }
    if (c.verb == "type")
        return Type(c);
    if (c.verb == "wait") {
        // Set only on the first run; later frames compare with the same moment. With "wait 0" the
        // deadline is now, and the script goes on within the same Tick.
        if (!deadline_)
            deadline_ = runtime_.Time() + c.seconds;
        return runtime_.Time() + 1e-9 >= *deadline_;
    }
    if (c.verb == "wait-until-log") {
        if (!deadline_)
            deadline_ = runtime_.Time() + c.seconds;
        // The log is searched before the time is checked, so a line that arrives in the frame
        // where the time runs out still counts.
        if (SeekLog(c.text))
            return true;
        if (runtime_.Time() > *deadline_) {
            std::ostringstream why;
            why << "timed out after " << c.seconds << " s waiting for log \"" << c.text << "\"";
            Fail(c, why.str());
            return true;
        }
        return false;
    }
    if (c.verb == "expect-log") {
        // Looks once at the lines collected so far and does not wait for later ones.
        if (!SeekLog(c.text))
            Fail(c, "expected log line not found: \"" + c.text + "\"");
        return true;
    }
    if (c.verb == "screenshot") {
        // A runner built without a screenshot callback fails here instead of calling an empty
        // function.
        if (!screenshot_ || !screenshot_(c.text))
            Fail(c, "could not write screenshot " + c.text);
        return true;
    }
    if (c.verb == "quit") {
        Log::Info("[Script] quit");
        runtime_.RequestQuit(0);
        return true;
    }
    return true;
}

}  // namespace engine
