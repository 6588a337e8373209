#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

// Plain log lines at three levels. Lines go to standard error, to an optional file and to every
// registered sink (the script runner watches them). Callable from any thread.
class Log {
  public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // Lines below this level are dropped everywhere.
    static void SetLevel(LogLevel level);
    static LogLevel Level();
    // Parses "info", "warning", "error"; none for anything else.
    static bool ParseLevel(std::string_view text, LogLevel& out);

    // Appends every line to this file from now on (empty path: stop writing a file).
    static void SetFile(const std::filesystem::path& file);
    static void SetStderr(bool enabled);

    // A sink stays registered until the returned id is removed.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
};

// Registers a sink for the lifetime of this object.
class LogSinkScope {
  public:
    explicit LogSinkScope(Log::Sink sink) : id_(Log::AddSink(std::move(sink))) {}
    ~LogSinkScope() { Log::RemoveSink(id_); }
    LogSinkScope(const LogSinkScope&) = delete;
    LogSinkScope& operator=(const LogSinkScope&) = delete;

  private:
    int id_;
};

}  // namespace engine
