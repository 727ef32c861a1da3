#pragma once
// The game's log: two levels, one text per line, kept in memory for tests and the runner,
// and passed to sinks (stdout/stderr, the log file).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Log, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;
    /// The process-wide log.
    static Log& instance();
    /// Adds a line; control characters inside `text` are written out (\n, \r, \t, \xHH).
    void write(LogLevel level, std::string_view text);
    /// Every line so far (since the last clear).
    const std::vector<LogLine>& lines() const { return lines_; }
    /// True when some line so far contains `part`.
    bool contains(std::string_view part) const;
    /// Number of lines that contain `part`.
    int count(std::string_view part) const;
    void clear() { lines_.clear(); }
    /// Adds a sink called for every later line; returns an id for removeSink.
    int addSink(Sink sink);
    void removeSink(int id);
    /// Keep at most this many lines in memory (older ones are dropped); 0 keeps all.
    void setMemoryLimit(size_t maxLines) { memoryLimit_ = maxLines; }

private:
    std::vector<LogLine> lines_;
    std::vector<std::pair<int, Sink>> sinks_;
    int nextSink_ = 1;
    size_t memoryLimit_ = 0;
};

/// Log at the ordinary level.
inline void log(std::string_view text) { Log::instance().write(LogLevel::Log, text); }
/// Log at the error level.
inline void logError(std::string_view text) { Log::instance().write(LogLevel::Error, text); }

}  // namespace engine
