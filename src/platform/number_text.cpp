#include "platform/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

char* formatFixed(char* first, char* last, float value) {
    char buffer[64];
    // The nearest decimal with p places is the one to test: if any p-place decimal reads back as
    // `value`, the nearest one does too. Floats need at most 149 places, which never happens
    // for the magnitudes a game prints; 45 places read back every normal float above 1e-38.
    int length = 0;
    for (int places = 0; places <= 45; ++places) {
        length = std::snprintf(buffer, sizeof buffer, "%.*f", places, static_cast<double>(value));
        if (length < 0 || length >= static_cast<int>(sizeof buffer)) break;
        if (std::strtof(buffer, nullptr) == value) break;
    }
    if (length < 0) length = 0;
    size_t room = static_cast<size_t>(last - first);
    size_t n = static_cast<size_t>(length) < room ? static_cast<size_t>(length) : room;
    std::memcpy(first, buffer, n);
    return first + n;
}

std::string formatFixed(float value) {
    char digits[64];
    return std::string(digits, formatFixed(digits, digits + sizeof digits, value));
}

bool parseDecimal(std::string_view text, double& out) {
    size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    if (i != text.size()) return false;
    // strtod needs a terminated text; the form checked above is all it will read.
    std::string copy(text);
    errno = 0;
    double value = std::strtod(copy.c_str(), nullptr);
    if (errno == ERANGE) return false;  // too large, or too small to hold its digits
    out = value;
    return true;
}

}  // namespace engine
