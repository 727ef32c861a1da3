#pragma once
// The game's log: two levels, one text per line, passed to sinks (stdout/stderr, the log file) and
// kept in memory for tests, the scenario runner and the bot. Memory keeps a bounded window of the
// latest lines; every line has a sequence number, and a reader keeps its place with a LogCursor,
// so a long run's readers see every line once while memory stays flat.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Log, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

/// A reader's place in the log: the sequence number of the next line it reads.
struct LogCursor {
    uint64_t next = 0;
};

class Log;

/// The lines kept in memory, oldest first; indexable like a vector. Invalidated by the next write.
class LogWindow {
public:
    class iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = LogLine;
        using difference_type = std::ptrdiff_t;
        using pointer = const LogLine*;
        using reference = const LogLine&;
        iterator() = default;
        iterator(const LogWindow* w, size_t i) : w_(w), i_(i) {}
        reference operator*() const { return (*w_)[i_]; }
        pointer operator->() const { return &(*w_)[i_]; }
        iterator& operator++() { ++i_; return *this; }
        iterator operator++(int) { iterator t = *this; ++i_; return t; }
        iterator& operator--() { --i_; return *this; }
        iterator& operator+=(difference_type n) { i_ = static_cast<size_t>(static_cast<difference_type>(i_) + n); return *this; }
        iterator operator+(difference_type n) const { iterator t = *this; return t += n; }
        iterator operator-(difference_type n) const { iterator t = *this; return t += -n; }
        difference_type operator-(const iterator& o) const { return static_cast<difference_type>(i_) - static_cast<difference_type>(o.i_); }
        reference operator[](difference_type n) const { return *(*this + n); }
        friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }
        friend auto operator<=>(const iterator& a, const iterator& b) { return a.i_ <=> b.i_; }

    private:
        const LogWindow* w_ = nullptr;
        size_t i_ = 0;
    };

    explicit LogWindow(const Log& log) : log_(&log) {}
    size_t size() const;
    bool empty() const { return size() == 0; }
    /// The i-th kept line, 0 being the oldest.
    const LogLine& operator[](size_t i) const;
    const LogLine& front() const { return (*this)[0]; }
    const LogLine& back() const { return (*this)[size() - 1]; }
    iterator begin() const { return {this, 0}; }
    iterator end() const { return {this, size()}; }

private:
    const Log* log_;
};

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;
    /// Lines kept in memory unless setMemoryLimit says otherwise.
    static constexpr size_t kDefaultMemoryLines = 8192;

    /// The process-wide log.
    static Log& instance();
    /// Adds a line; control characters inside `text` are written out (\n, \r, \t, \xHH). Once the
    /// window is full, a line reuses the storage of the oldest one, so a steady run does not
    /// allocate here.
    void write(LogLevel level, std::string_view text);
    /// Adds a line made of `parts`, joined in the line's own storage (no temporary text).
    void write(LogLevel level, std::initializer_list<std::string_view> parts);
    /// The lines kept in memory (at most the memory limit; all since the last clear until then).
    LogWindow lines() const { return LogWindow(*this); }
    /// True when some kept line contains `part`.
    bool contains(std::string_view part) const;
    /// Number of kept lines that contain `part`.
    int count(std::string_view part) const;
    /// Forgets every line; sequence numbers go on, so cursors stay valid.
    void clear();
    /// Adds a sink called for every later line; returns an id for removeSink.
    int addSink(Sink sink);
    void removeSink(int id);
    /// Keep at most this many lines in memory (at least 1); older ones leave the window.
    void setMemoryLimit(size_t maxLines);
    size_t memoryLimit() const { return limit_; }

    // --- reading by sequence number ------------------------------------------------------------
    /// Sequence number of the next line to be written (lines written so far in the process).
    uint64_t endSequence() const { return end_; }
    /// Sequence number of the oldest kept line (== endSequence() when none is kept).
    uint64_t firstSequence() const { return end_ - count_; }
    /// A cursor at the end: it reads only lines written from now on.
    LogCursor cursor() const { return {end_}; }
    /// Calls `each(line)` for every kept line from `cursor` on, in order, and moves the cursor to
    /// the end. Returns how many lines the reader missed because they left the window unread.
    template <class F> uint64_t read(LogCursor& cursor, F&& each) const {
        uint64_t missed = 0;
        if (cursor.next < firstSequence()) {
            missed = firstSequence() - cursor.next;
            cursor.next = firstSequence();
        }
        for (; cursor.next < end_; ++cursor.next) each(at(cursor.next));
        return missed;
    }
    /// The kept line with sequence number `seq` (firstSequence() <= seq < endSequence()).
    const LogLine& at(uint64_t seq) const { return ring_[static_cast<size_t>(seq % ring_.size())]; }

private:
    friend class LogWindow;
    void resize(size_t slots);

    std::vector<LogLine> ring_ = std::vector<LogLine>(kDefaultMemoryLines);  // slot of line s is s % size
    size_t limit_ = kDefaultMemoryLines;
    size_t count_ = 0;  // kept lines
    uint64_t end_ = 0;  // sequence number of the next line
    std::vector<std::pair<int, Sink>> sinks_;
    int nextSink_ = 1;
};

inline size_t LogWindow::size() const { return log_->count_; }
inline const LogLine& LogWindow::operator[](size_t i) const { return log_->at(log_->firstSequence() + i); }

/// Log at the ordinary level.
inline void log(std::string_view text) { Log::instance().write(LogLevel::Log, text); }
/// Log at the ordinary level a line made of several parts, e.g. log({"Deley Attack : ", digits}).
inline void log(std::initializer_list<std::string_view> parts) { Log::instance().write(LogLevel::Log, parts); }
/// Log at the error level.
inline void logError(std::string_view text) { Log::instance().write(LogLevel::Error, text); }

}  // namespace engine
