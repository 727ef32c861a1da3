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

}  // namespace engine
