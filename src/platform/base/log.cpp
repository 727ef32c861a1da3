#include "platform/base/log.h"

#include <algorithm>

#include "platform/base/text_escape.h"

namespace engine {

namespace {
// Each slot of the window starts with room for a typical line, so that lines written while a game
// runs reuse storage instead of allocating.
constexpr size_t kSlotReserve = 96;

// Whether `text` may hold a control character (C0, DEL, or a C1 character, which UTF-8 writes as
// 0xC2 0x80..0x9F); plain lines are copied as they are, into the line's own storage.
bool mayNeedEscape(std::string_view text) {
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7f || c == 0xc2) return true;
    }
    return false;
}
}  // namespace

Log& Log::instance() {
    static Log log = [] {
        Log l;
        for (LogLine& slot : l.ring_) slot.text.reserve(kSlotReserve);
        return l;
    }();
    return log;
}

void Log::write(LogLevel level, std::string_view text) { write(level, {text}); }

void Log::write(LogLevel level, std::initializer_list<std::string_view> parts) {
    LogLine& line = ring_[static_cast<size_t>(end_ % ring_.size())];
    line.level = level;
    // A message may quote a data file's or a script's bytes: its control characters are written
    // out, so that a line stays one line in the console and the log file, and sends no escapes.
    line.text.clear();
    for (std::string_view part : parts) {
        if (mayNeedEscape(part)) line.text += escapeControl(part);
        else line.text.append(part);
    }
    ++end_;
    count_ = std::min(count_ + 1, limit_);
    for (auto& [id, sink] : sinks_) sink(line);
}

bool Log::contains(std::string_view part) const {
    const LogWindow w = lines();
    return std::any_of(w.begin(), w.end(), [&](const LogLine& l) { return l.text.find(part) != std::string::npos; });
}

int Log::count(std::string_view part) const {
    const LogWindow w = lines();
    return static_cast<int>(std::count_if(w.begin(), w.end(), [&](const LogLine& l) { return l.text.find(part) != std::string::npos; }));
}

void Log::clear() { count_ = 0; }

void Log::setMemoryLimit(size_t maxLines) { resize(std::max<size_t>(1, maxLines)); }

void Log::resize(size_t slots) {
    // Lines keep their sequence numbers, so their slots move: slot = sequence % size.
    const size_t keep = std::min(count_, slots);
    std::vector<LogLine> ring(slots);
    for (uint64_t seq = end_ - keep; seq < end_; ++seq) ring[static_cast<size_t>(seq % slots)] = std::move(ring_[static_cast<size_t>(seq % ring_.size())]);
    for (LogLine& slot : ring) slot.text.reserve(kSlotReserve);
    ring_ = std::move(ring);
    limit_ = slots;
    count_ = keep;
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
