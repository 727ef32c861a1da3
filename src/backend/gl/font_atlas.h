#pragma once
// Text for the UI: a glyph atlas baked once from a TrueType font with stb_truetype, and the
// layout of a label into glyph quads inside a rectangle (alignment, line breaks, word wrap).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/systems/ui.h"

namespace sdl {

/// The font used when no other is given (Debian's fonts-dejavu-core).
inline constexpr const char* kDefaultFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// One glyph to draw: a screen rectangle in pixels (y up) and its atlas coordinates (0..1).
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class FontAtlas : public engine::TextMeasure {
public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    /// Reads the font file and bakes the atlas. False, with the reason in `error`, on failure.
    bool load(const std::string& fontPath, std::string& error);
    bool loaded() const { return !coverage_.empty(); }
    /// Atlas size and its coverage (one byte per pixel, rows from the top).
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& coverage() const { return coverage_; }

    /// Height of a capital letter above the baseline.
    float capHeight(float pixelSize) const;
    /// Advance width of one line of text (no line breaks considered).
    float lineWidth(std::string_view utf8, float pixelSize) const;
    /// Width of the widest line ("\n" breaks lines).
    float textWidth(std::string_view utf8, float pixelSize) const override;
    float lineHeight(float pixelSize) const override;
    /// Lays `utf8` out in `rect`: "\n" breaks lines, and with `wrap` a line wider than the rect
    /// breaks at its last space that fits. Appends quads to `out` (spaces produce none).
    void layout(std::string_view utf8, float pixelSize, const engine::ScreenRect& rect, engine::TextAlign align, bool wrap,
                std::vector<GlyphQuad>& out) const;

private:
    struct Impl;
    Impl* impl_;
    int width_ = 0, height_ = 0;
    std::vector<uint8_t> coverage_;
};

}  // namespace sdl
