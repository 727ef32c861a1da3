// The scenario script parser on arbitrary text: never a crash or an escaping exception; every
// line gives at most one command or one error, and each names a line of the text, in order.
#include <algorithm>
#include <set>

#include "app/scenario.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const app::Script script = app::parseScript(text);
    const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    std::set<int> seen;
    int previous = 0;
    for (const auto& c : script.commands) {
        if (c.line <= previous || c.line > lines) fuzzing::fail("command line number " + std::to_string(c.line) + " out of order or range");
        if (c.source.empty()) fuzzing::fail("a command without its source line");
        previous = c.line;
        seen.insert(c.line);
    }
    previous = 0;
    for (const auto& e : script.errors) {
        if (e.line <= previous || e.line > lines) fuzzing::fail("error line number " + std::to_string(e.line) + " out of order or range");
        if (e.message.empty()) fuzzing::fail("an error without a message");
        if (!seen.insert(e.line).second) fuzzing::fail("line " + std::to_string(e.line) + " gave both a command and an error");
        previous = e.line;
    }
    return 0;
}
