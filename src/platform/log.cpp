#include "platform/log.h"

#include <algorithm>

#include "platform/text_escape.h"

namespace engine {

Log& Log::instance() {
    static Log log;
    return log;
}

void Log::write(LogLevel level, std::string_view text) {
    // A message may quote a data file's or a script's bytes: its control characters are written
    // out, so that a line stays one line in the console and the log file, and sends no escapes.
    LogLine line{level, escapeControl(text)};
    for (auto& [id, sink] : sinks_) sink(line);
    if (memoryLimit_ && lines_.size() >= memoryLimit_) lines_.erase(lines_.begin(), lines_.begin() + lines_.size() / 2);
    lines_.push_back(std::move(line));
}

bool Log::contains(std::string_view part) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text.find(part) != std::string::npos; });
}

int Log::count(std::string_view part) const {
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text.find(part) != std::string::npos; }));
}

int Log::addSink(Sink sink) {
    int id = nextSink_++;
    sinks_.emplace_back(id, std::move(sink));
    return id;
}

void Log::removeSink(int id) {
    sinks_.erase(std::remove_if(sinks_.begin(), sinks_.end(), [id](auto& p) { return p.first == id; }), sinks_.end());
}

}  // namespace engine
