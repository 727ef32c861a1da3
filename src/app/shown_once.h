#pragma once
// The terminal's (and the browser console's) rule for error lines: a line that repeats word for
// word, such as a retry that fails the same way all run long, is shown the first time only. The
// log file keeps every line.
#include <cstddef>
#include <string>
#include <unordered_set>

namespace app {

class ShownOnce {
public:
    /// True the first time `line` is seen (again true after 1,024 distinct lines, when the
    /// memory of them starts over, so a run that logs many distinct lines does not grow).
    bool first(const std::string& line) {
        if (shown_.size() >= kKept) shown_.clear();
        return shown_.insert(line).second;
    }

private:
    static constexpr size_t kKept = 1024;
    std::unordered_set<std::string> shown_;
};

}  // namespace app
