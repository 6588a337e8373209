/*
 * Sends each log line to standard error, an optional file and the registered sinks, with all
 * settings held in one process-wide state behind a mutex. Write checks the level, prints and
 * copies the sink list under that lock, then calls the sinks after releasing it. The setters take
 * the same lock, so a change made on one thread applies to the next line written from another.
 */
#include "engine/Log.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    LogLevel level = LogLevel::Info;
    bool toStderr = true;
    std::ofstream file;
    std::map<int, Log::Sink> sinks;
    int nextSink = 1;
};

// Built on first use, so code that logs during static initialisation already finds it ready.
LogState& State() {
    static LogState state;
    return state;
}

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info:
            return "INFO ";
        case LogLevel::Warning:
            return "WARN ";
        case LogLevel::Error:
            return "ERROR ";
    }
    return "";
}

}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    LogState& s = State();
    std::map<int, Sink> sinks;
    {
        std::lock_guard lock(s.mutex);
        // Relies on the numeric order of the levels: with Warning (1) set, Info (0) is dropped
        // while Warning and Error (2) pass.
        if (level < s.level)
            return;
        if (s.toStderr) {
            std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()),
                         line.data());
        }
        if (s.file.is_open()) {
            s.file << Prefix(level) << line << '\n';
            s.file.flush();
        }
        sinks = s.sinks;
    }
    // Sinks run outside the lock so that a sink may log or unregister itself.
    for (auto& [id, sink] : sinks)
        sink(level, line);
}

void Log::SetLevel(LogLevel level) {
    std::lock_guard lock(State().mutex);
    State().level = level;
}

LogLevel Log::Level() {
    std::lock_guard lock(State().mutex);
    return State().level;
}

bool Log::ParseLevel(std::string_view text, LogLevel& out) {
    if (text == "info")
        out = LogLevel::Info;
    else if (text == "warning" || text == "warn")
        out = LogLevel::Warning;
    else if (text == "error")
        out = LogLevel::Error;
    else
        return false;
    return true;
}

void Log::SetFile(const std::filesystem::path& file) {
    std::lock_guard lock(State().mutex);
    // Opening a stream that is already open fails, so the previous file must be closed first.
    State().file.close();
    if (!file.empty())
        State().file.open(file, std::ios::app);
}

void Log::SetStderr(bool enabled) {
    std::lock_guard lock(State().mutex);
    State().toStderr = enabled;
}

int Log::AddSink(Sink sink) {
    std::lock_guard lock(State().mutex);
    // Ids count up from 1 and a removed one is not handed out again, so removing an id twice
    // cannot hit another sink.
    int id = State().nextSink++;
    State().sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    std::lock_guard lock(State().mutex);
    State().sinks.erase(id);
}

}  // namespace engine
