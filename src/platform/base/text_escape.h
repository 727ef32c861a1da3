#pragma once
// Text from outside (data files, scripts, the command line, saved values) shown on one terminal
// line: control characters are written out, so a quoted text can neither break the line nor send
// the terminal an escape sequence.
#include <string>
#include <string_view>

namespace engine {

/// `text` with line breaks and tabs as \n, \r, \t, and the other control characters (C0, DEL and
/// the C1 characters U+0080..U+009F) as \xHH; everything else as it is.
std::string escapeControl(std::string_view text);

/// Why `name` cannot name an object ("" when it can): an object's name is one piece of a path
/// ("Canvas/Stage1"), shown in lines and labels, so it holds valid UTF-8 without control
/// characters, bidirectional marks (which make a line read in another order) or "/".
std::string badNameReason(std::string_view name);

/// `text` cut to its first `limit` bytes (on a character's first byte), with "..." when cut.
std::string shortenedText(std::string_view text, size_t limit = 200);

}  // namespace engine
