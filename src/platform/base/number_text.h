#pragma once
// Numbers to and from text with exactly the same digits on every build. The browser build's
// standard library has no floating-point std::to_chars or std::from_chars; these give the same
// results as those (shortest round-trip digits, plain decimal forms) everywhere.
#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

/// Writes `value` in fixed notation with the fewest decimals that read back as the same float
/// (as std::to_chars(…, std::chars_format::fixed) does). Returns the end of the digits written;
/// 48 characters always suffice for the values a game uses (|value| < 1e16).
char* formatFixed(char* first, char* last, float value);
/// The same as a std::string.
std::string formatFixed(float value);

/// Reads a whole decimal number: an optional '-', digits with an optional '.', an optional
/// exponent. No spaces, no '+', no "inf", "nan" or hexadecimal. False when `text` is not one,
/// or does not fit in a double.
bool parseDecimal(std::string_view text, double& out);

}  // namespace engine
