/*
 * Works through text byte by byte as UTF-8, either to make it printable or to judge it as a name.
 * escapeControl asks needsEscape first and copies plain text as it is; otherwise it rewrites the
 * control characters, partly through appendHex. badNameReason decodes each character and returns
 * the first objection it meets. No state is kept between calls.
 */
#include "platform/base/text_escape.h"

#include <cstdint>

namespace engine {

namespace {

bool needsEscape(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80)
            return true;
    }
    return false;
}

void appendHex(std::string& out, unsigned char c) {
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[c >> 4];
    out += digits[c & 15];
}

}  // namespace

std::string escapeControl(std::string_view text) {
    if (!needsEscape(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7f) appendHex(out, c);
        else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                 static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
            appendHex(out, static_cast<unsigned char>(text[++i]));  // the C1 character itself
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string badNameReason(std::string_view name) {
    for (size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '/') return "holds a \"/\", which separates the names of a path";
        if (c < 0x20 || c == 0x7f) return "holds a control character";
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The length of the sequence, and the smallest code point it may write (no overlong forms).
        const size_t n = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
        // n is 0 for a stray continuation byte and for c0 or c1. The length test keeps the loop
        // below from reading past the end of a cut-off sequence.
        if (n == 0 || i + n > name.size()) return "is not valid UTF-8";
        uint32_t cp = c & (n == 2 ? 0x1f : n == 3 ? 0x0f : 0x07);
        for (size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(name[i + k]);
            if ((b & 0xc0) != 0x80) return "is not valid UTF-8";
            cp = (cp << 6) | (b & 0x3f);
        }
        // Without the minimum, e0 80 af would decode to 2f, a "/" that the single-byte test above
        // cannot see.
        if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)) || (cp >= 0xd800 && cp <= 0xdfff))
            return "is not valid UTF-8";
        if (cp >= 0x80 && cp <= 0x9f) return "holds a control character";
        if (cp == 0x061c || cp == 0x200e || cp == 0x200f || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069))
            return "holds a bidirectional mark";
        i += n;
    }
    return {};
}

std::string shortenedText(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // Steps back from a continuation byte so that no character is split: bytes 61 c3 a9 with limit
    // 2 are cut to 61. The "..." comes on top of the limit.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80) --cut;
    return std::string(text.substr(0, cut)) + "...";
}

}  // namespace engine
