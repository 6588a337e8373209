#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Log.h"
#include "engine/Singleton.h"

namespace engine {

class Runtime;
class SceneObject;

// How a script finds the object behind "tap token C3" or "tap square D4": the game registers
// one lookup per kind, since the engine knows no board.
class ScriptTargets : public CSingleton<ScriptTargets> {
  public:
    using Lookup = std::function<SceneObject*(std::string_view square)>;
    void Register(const std::string& kind, Lookup lookup) { lookups_[kind] = std::move(lookup); }
    void Unregister(const std::string& kind) { lookups_.erase(kind); }
    const Lookup* Find(const std::string& kind) const {
        auto it = lookups_.find(kind);
        return it == lookups_.end() ? nullptr : &it->second;
    }

  private:
    friend class CSingleton<ScriptTargets>;
    ScriptTargets() = default;
    std::map<std::string, Lookup> lookups_;
};

struct ScriptCommand {
    int line = 0;
    // "tap", "press", "move", "release", "type", "key", "send", "wait", "wait-until-log",
    // "screenshot", "expect-log", "quit"
    std::string verb;
    std::string kind;  // tap, press, move, release: "object", "token", "square"; type: the path
    std::string text;  // path, square, log text or file
    double seconds = 0.0;
};

// Scripted input for whole-program tests, run inside the frame loop against the frame clock.
// Lines: tap object PATH | tap token XY | tap square XY | press, move or release (the pointer at
// the same targets' centres) | type PATH TEXT | key NAME | send EVENT | wait SECONDS |
// wait-until-log TEXT [TIMEOUT] | screenshot FILE | expect-log TEXT | quit.
// Log expectations look at the lines logged after the line matched last.
class ScriptRunner {
  public:
    using Screenshot = std::function<bool(const std::string& file)>;
    static constexpr double kDefaultLogTimeout = 10.0;

    // The commands, or the first error ("line 3: unknown command \"tpa\"").
    static std::optional<std::vector<ScriptCommand>> Parse(std::string_view text,
                                                           std::string& error);

    ScriptRunner(std::vector<ScriptCommand> commands, Runtime& runtime, Screenshot screenshot);

    // Runs commands until one has to wait for a later frame; call once per frame before the
    // runtime's frame. A failure requests quit with exit code 1.
    void Tick();
    bool Finished() const { return next_ >= commands_.size(); }
    bool Failed() const { return !failure_.empty(); }
    const std::string& Failure() const { return failure_; }

  private:
    bool Run(const ScriptCommand& c);  // true: done, go on
    bool Type(const ScriptCommand& c);
    SceneObject* Target(const ScriptCommand& c);  // null (failed) when missing
    void Point(const ScriptCommand& c);
    void Fail(const ScriptCommand& c, const std::string& reason);
    bool SeekLog(const std::string& text);

    std::vector<ScriptCommand> commands_;
    Runtime& runtime_;
    Screenshot screenshot_;
    std::size_t next_ = 0;
    std::optional<double> deadline_;
    std::string failure_;
    std::mutex mutex_;
    std::vector<std::string> lines_;
    std::size_t cursor_ = 0;
    LogSinkScope sink_;
};

}  // namespace engine
