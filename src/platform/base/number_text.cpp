#include "platform/base/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The fewest places with which the nearest decimal reads back as `value`, found without printing
// (a print and a read back cost a few hundred cycles each, and a game's number needs up to nine
// of them): for each count of places, |value| times 10^places rounded is compared with the reals
// that read back as `value`, those strictly between the midpoints to its neighbouring floats. In
// double arithmetic each product is off by less than 1e-16 of itself, far inside the margin
// kept: where the answer lies within the margin (a near tie, a decimal near a midpoint), or
// outside the magnitudes checked, the answer is -1 and the caller prints and reads back instead.
int fewestPlacesQuick(float value) {
    const float f = std::fabs(value);
    const double x = f;
    if (!(x >= 1e-6 && x < 1e9)) return -1;
    // Exact: a float and its neighbour differ in their last bit, so their sum fits a double.
    const double below = (static_cast<double>(std::nextafter(f, 0.0f)) + x) / 2;
    const double above = (static_cast<double>(std::nextafter(f, INFINITY)) + x) / 2;
    constexpr double kMargin = 1e-12;
    double scale = 1;  // 10^places, exact up to 10^22
    for (int places = 0; places <= 15; ++places, scale *= 10) {
        const double t = x * scale;
        if (t >= 0x1p52) return -1;                                       // no room left for the rounding
        if (std::fabs(t - std::floor(t) - 0.5) <= kMargin * t) return -1;  // a near tie
        const double nearest = std::nearbyint(t);
        const double lo = below * scale, hi = above * scale, tolerance = kMargin * hi;
        if (nearest > lo + tolerance && nearest < hi - tolerance) return places;
        if (nearest >= lo - tolerance && nearest <= hi + tolerance) return -1;  // too close to tell
    }
    return -1;
}

}  // namespace

char* formatFixed(char* first, char* last, float value) {
    char buffer[64];
    int length = -1;
    if (const int places = fewestPlacesQuick(value); places >= 0) {
        length = std::snprintf(buffer, sizeof buffer, "%.*f", places, static_cast<double>(value));
        if (length < 0 || length >= static_cast<int>(sizeof buffer) || std::strtof(buffer, nullptr) != value) length = -1;
    }
    // The nearest decimal with p places is the one to test: if any p-place decimal reads back as
    // `value`, the nearest one does too. Floats need at most 149 places, which never happens
    // for the magnitudes a game prints; 45 places read back every normal float above 1e-38.
    for (int places = 0; length < 0 && places <= 45; ++places) {
        const int printed = std::snprintf(buffer, sizeof buffer, "%.*f", places, static_cast<double>(value));
        if (printed < 0 || printed >= static_cast<int>(sizeof buffer)) {
            length = printed;
            break;
        }
        if (std::strtof(buffer, nullptr) == value || places == 45) length = printed;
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
