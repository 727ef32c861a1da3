/*
 * Bakes a fixed set of glyphs into a one-byte-per-pixel atlas and turns UTF-8 text into textured
 * quads. Loading fills the font metrics and glyph tables in the private state first and the
 * coverage pixels last, and the pixels being non-empty is what marks the atlas as loaded. Metrics
 * are held in pixels at the bake size, so measuring and layout multiply them by the requested size
 * over the bake size. Both decode text with the same decoder and advance rule, which keeps
 * measured widths in step with placed glyphs.
 */
#include "backend/gl/font_atlas.h"

#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/base/read_file.h"

namespace sdl {

namespace {

constexpr float kBakeSize = 48;  // pixel height the atlas is baked at; drawn sizes scale from it
constexpr int kAtlasSize = 1024;
constexpr int kGlyphPadding = 4;

// Basic Latin, Latin-1, and a few punctuation marks that labels use.
struct Range {
    int first, count;
};
// The range starting at 32 has to stay first, because the fallback glyph is looked up in table 0
// with an offset of 32.
constexpr Range kRanges[] = {{32, 95},    {160, 96},   {0x2013, 2}, {0x2018, 2}, {0x201C, 2},
                             {0x2022, 1}, {0x2026, 1}, {0x20AC, 1}, {0x2190, 10}};  // ..., arrows (the parry cue)

// Decodes one UTF-8 sequence at `i`, advancing it; malformed bytes read as U+FFFD.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    // The cast matters where char is signed: a byte of 0x80 or above would otherwise be negative
    // and pass the ASCII test below.
    auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
    uint8_t b = byte(i++);
    if (b < 0x80) return b;
    // A stray continuation byte (0x80 to 0xBF) gets -1 and is consumed alone. For a lead byte the
    // count also picks the payload mask: E2 80 A6 has extra 2 and mask 0x0F, giving 2, then 0x80,
    // then 0x2026.
    int extra = (b >= 0xF0) ? 3 : (b >= 0xE0) ? 2 : (b >= 0xC0) ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    uint32_t cp = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        // A truncated sequence ends here without consuming the offending byte, so a newline or
        // letter after it is still decoded on the next call.
        if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (byte(i++) & 0x3F);
    }
    return cp;
}

}  // namespace

struct FontAtlas::Impl {
    // Has to live as long as `info`, since stb_truetype keeps a pointer into these bytes and reads
    // them again for kerning.
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    float bakeScale = 1;  // font units to baked pixels
    float ascent = 0, descent = 0, lineGap = 0, capHeight = 0;  // baked pixels
    std::vector<stbtt_packedchar> chars[std::size(kRanges)];

    // The packed glyph of a codepoint, or of "?" when the atlas lacks it.
    const stbtt_packedchar* glyph(uint32_t cp) const {
        for (size_t r = 0; r < std::size(kRanges); ++r) {
            auto first = static_cast<uint32_t>(kRanges[r].first);
            if (cp >= first && cp < first + static_cast<uint32_t>(kRanges[r].count)) return &chars[r][cp - first];
        }
        // '?' is 63, so this is entry 31 of the first range. U+FFFD from malformed text lies in
        // none of the ranges and ends up here too.
        return &chars[0]['?' - 32];
    }
    // Returns the pen movement in drawn pixels. The packed advance is already in baked pixels,
    // while kerning comes in font units and needs `bakeScale` first; `scale` then takes the sum to
    // the drawn size. A `next` of 0 means nothing follows, so no kerning is added.
    float advance(uint32_t cp, uint32_t next, float scale) const {
        float a = glyph(cp)->xadvance;
        if (next) a += static_cast<float>(stbtt_GetCodepointKernAdvance(&info, static_cast<int>(cp), static_cast<int>(next))) * bakeScale;
        return a * scale;
    }
};

FontAtlas::FontAtlas() : impl_(new Impl) {}
FontAtlas::~FontAtlas() { delete impl_; }

bool FontAtlas::load(const std::string& fontPath, std::string& error) {
    std::string bytes, why;
    if (!engine::readFileLimited(fontPath, engine::file_limits::kFont, bytes, why)) {
        error = "cannot read the font \"" + fontPath + "\": it " + why;
        return false;
    }
    impl_->ttf.assign(bytes.begin(), bytes.end());
    const unsigned char* data = impl_->ttf.data();
    int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&impl_->info, data, offset)) {
        error = "\"" + fontPath + "\" is not a TrueType font";
        return false;
    }
    impl_->bakeScale = stbtt_ScaleForPixelHeight(&impl_->info, kBakeSize);
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl_->info, &ascent, &descent, &gap);
    impl_->ascent = static_cast<float>(ascent) * impl_->bakeScale;
    impl_->descent = static_cast<float>(descent) * impl_->bakeScale;
    impl_->lineGap = static_cast<float>(gap) * impl_->bakeScale;
    int x0, y0, x1, y1;
    // Without an outline for 'H', the capital height is estimated as 0.7 of the ascent.
    impl_->capHeight = stbtt_GetCodepointBox(&impl_->info, 'H', &x0, &y0, &x1, &y1)
                           ? static_cast<float>(y1) * impl_->bakeScale
                           : impl_->ascent * 0.7f;

    std::vector<uint8_t> pixels(static_cast<size_t>(kAtlasSize) * kAtlasSize);
    stbtt_pack_context pack;
    // Four pixels between glyphs keep the atlas's first two mipmap levels free of bleeding.
    if (!stbtt_PackBegin(&pack, pixels.data(), kAtlasSize, kAtlasSize, 0, kGlyphPadding, nullptr)) {
        error = "cannot start the glyph atlas";
        return false;
    }
    // 2x2 oversampling keeps small drawn sizes sharp when the atlas is scaled down.
    stbtt_PackSetOversampling(&pack, 2, 2);
    stbtt_pack_range ranges[std::size(kRanges)];
    for (size_t r = 0; r < std::size(kRanges); ++r) {
        // Each table gets its full size before its address is handed to the packer, which writes
        // glyph boxes through that pointer; resizing it afterwards would leave the pointer
        // dangling.
        impl_->chars[r].assign(static_cast<size_t>(kRanges[r].count), stbtt_packedchar{});
        ranges[r] = {};
        ranges[r].font_size = kBakeSize;
        ranges[r].first_unicode_codepoint_in_range = kRanges[r].first;
        ranges[r].num_chars = kRanges[r].count;
        ranges[r].chardata_for_range = impl_->chars[r].data();
    }
    int ok = stbtt_PackFontRanges(&pack, data, 0, ranges, static_cast<int>(std::size(kRanges)));
    // Ends the packing before the result is tested, so the packer's working memory is released on
    // failure as well.
    stbtt_PackEnd(&pack);
    if (!ok) {
        error = "the glyphs of \"" + fontPath + "\" do not fit the atlas";
        return false;
    }
    width_ = height_ = kAtlasSize;
    // Done last, so a first load that fails at any earlier step leaves loaded() false.
    coverage_ = std::move(pixels);
    return true;
}

float FontAtlas::lineHeight(float pixelSize) const {
    // stb_truetype reports the descent as negative below the baseline, so subtracting it adds to
    // the height.
    return (impl_->ascent - impl_->descent + impl_->lineGap) * pixelSize / kBakeSize;
}

float FontAtlas::capHeight(float pixelSize) const { return impl_->capHeight * pixelSize / kBakeSize; }

float FontAtlas::lineWidth(std::string_view s, float pixelSize) const {
    if (!loaded()) return 0;
    float scale = pixelSize / kBakeSize, w = 0;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = nextCodepoint(s, i);
        if (cp == '\n') break;
        size_t j = i;
        // Peeks at the following character through a copy of the index, for kerning only; `i`
        // still points at it for the next round.
        uint32_t next = j < s.size() ? nextCodepoint(s, j) : 0;
        w += impl_->advance(cp, next == '\n' ? 0 : next, scale);
    }
    return w;
}

float FontAtlas::textWidth(std::string_view s, float pixelSize) const {
    float widest = 0;
    // The `<=` lets a trailing newline yield one last empty line; after the final line `start` is
    // size + 1, which ends the loop.
    for (size_t start = 0; start <= s.size();) {
        size_t end = s.find('\n', start);
        if (end == std::string_view::npos) end = s.size();
        widest = std::max(widest, lineWidth(s.substr(start, end - start), pixelSize));
        start = end + 1;
    }
    return widest;
}

void FontAtlas::layout(std::string_view s, float pixelSize, const engine::ScreenRect& rect, engine::TextAlign align, bool wrap,
                       std::vector<GlyphQuad>& out) const {
    if (!loaded() || s.empty() || pixelSize <= 0) return;
    const float scale = pixelSize / kBakeSize;
    const float lineH = lineHeight(pixelSize);
    const int a = static_cast<int>(align);
    // The alignment value counts row by row in threes: 5 gives column 2 and row 1, the right edge
    // at middle height.
    const int column = a % 3;  // 0 left, 1 centre, 2 right
    const int row = a / 3;     // 0 upper, 1 middle, 2 lower

    // Pass 1 finds the lines as byte ranges (for the block's height); pass 2 places them.
    // Both walk the text in place, so laying out a label allocates nothing.
    auto forEachLine = [&](auto&& emit) {
        // Each round finds one line, hands its bytes and width to `emit`, and picks where the next
        // starts. Sharing this code makes both passes agree on the number of lines.
        size_t start = 0;
        while (start <= s.size()) {
            float width = 0;
            size_t end = start, lastSpace = std::string_view::npos;
            float widthAtSpace = 0;
            size_t i = start;
            bool hardBreak = false;
            while (i < s.size()) {
                size_t at = i;
                uint32_t cp = nextCodepoint(s, i);
                if (cp == '\n') {
                    end = at;
                    hardBreak = true;
                    break;
                }
                size_t j = i;
                uint32_t next = j < s.size() ? nextCodepoint(s, j) : 0;
                float adv = impl_->advance(cp, next == '\n' ? 0 : next, scale);
                if (cp == ' ') {
                    lastSpace = at;
                    // Taken before the space's own advance is added, so a line broken here is
                    // aligned without its trailing space.
                    widthAtSpace = width;
                }
                // A space does not trigger a break, and a word with no space before it on the line
                // runs past the rectangle. With letters 10 wide, a space 5 and a rectangle of 30,
                // "aa bb" reaches 35 at the first b, so the line goes back to "aa" with width 20
                // and the next starts at byte 3.
                if (wrap && cp != ' ' && width + adv > rect.width && lastSpace != std::string_view::npos) {
                    end = lastSpace;
                    width = widthAtSpace;
                    i = lastSpace + 1;
                    break;
                }
                width += adv;
                end = i;
            }
            emit(s.substr(start, end - start), width);
            if (hardBreak) start = end + 1;
            else if (end < s.size() && i > end) start = i;  // wrapped: continue after the space
            else break;
        }
    };

    int lines = 0;
    forEachLine([&](std::string_view, float) { ++lines; });
    const float blockH = static_cast<float>(lines) * lineH;
    const float top = rect.y + rect.height;
    // y grows upward, so the block hangs down from this value. With rect.y 0, height 100 and a
    // block of 40, the middle row gives 70 and the text fills 30 to 70.
    float blockTop = row == 0 ? top : row == 1 ? rect.y + (rect.height + blockH) * 0.5f : rect.y + blockH;
    // The first baseline sits one ascent below the block's top; later lines follow by lineH.
    float baseline = blockTop - (impl_->ascent + impl_->lineGap * 0.5f) * scale;
    forEachLine([&](std::string_view line, float width) {
        float x = column == 0 ? rect.x : column == 1 ? rect.x + (rect.width - width) * 0.5f : rect.x + rect.width - width;
        for (size_t i = 0; i < line.size();) {
            uint32_t cp = nextCodepoint(line, i);
            size_t j = i;
            uint32_t next = j < line.size() ? nextCodepoint(line, j) : 0;
            const stbtt_packedchar* g = impl_->glyph(cp);
            // Spaces and glyphs with an empty atlas box add no quad, but the pen still moves past
            // them below.
            if (cp != ' ' && g->x1 > g->x0) {
                GlyphQuad q;
                // The size on screen comes from the offsets, not from the atlas box, because
                // oversampling makes the box larger than the glyph's baked size.
                q.x0 = x + g->xoff * scale;
                q.x1 = x + g->xoff2 * scale;
                q.y0 = baseline - g->yoff2 * scale;  // stb's y grows downward from the baseline
                q.y1 = baseline - g->yoff * scale;
                q.u0 = static_cast<float>(g->x0) / static_cast<float>(width_);
                q.u1 = static_cast<float>(g->x1) / static_cast<float>(width_);
                // Atlas rows run from the top, so the glyph's lower edge has the larger row number
                // and pairs with y0.
                q.v0 = static_cast<float>(g->y1) / static_cast<float>(height_);  // bottom edge of the glyph
                q.v1 = static_cast<float>(g->y0) / static_cast<float>(height_);
                out.push_back(q);
            }
            x += impl_->advance(cp, next, scale);
        }
        baseline -= lineH;
    });
}

}  // namespace sdl
