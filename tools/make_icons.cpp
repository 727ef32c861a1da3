// Draws the game's icon (assets/ui/icon.json, a picture drawn by the same code as the game's UI
// pictures) as PNG files at the sizes desktops and browsers ask for.
// Usage: make_icons ASSETS_DIR OUT_DIR [--maskable] SIZE... ; writes OUT_DIR/sword-duel-SIZE.png
// per size, and for the sizes after --maskable OUT_DIR/sword-duel-maskable-SIZE.png: the icon on
// a full square of its fill colour, small enough that a launcher's round (or any other) mask
// leaves it whole.
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/media/picture.h"

namespace {

// A maskable icon's safe zone: the circle of 40% of the icon's size around its centre.
constexpr double kSafeRadius = 0.4;

// The icon's farthest drawn point from its centre, as a fraction of its size: a rounded
// square's corner arc, or a shape reaching further out.
double reach(const engine::Picture& p) {
    const double w = p.width, h = p.height, c = std::min<double>(p.cornerRadius, std::min(w, h) / 2);
    const double cx = w / 2, cy = h / 2;
    double far = std::hypot(w / 2 - c, h / 2 - c) + c;
    for (const engine::PictureShape& s : p.shapes) {
        if (s.kind == engine::PictureShape::Kind::Rect) {
            for (double x : {s.rect.x, s.rect.x + s.rect.z})
                for (double y : {s.rect.y, s.rect.y + s.rect.w}) far = std::max(far, std::hypot(x - cx, y - cy));
        } else {
            far = std::max(far, std::hypot(s.center.x - cx, s.center.y - cy) + s.radius);
        }
    }
    return far / std::max(w, h);
}

uint8_t channel(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); }

// The icon drawn at `inner` pixels over an opaque n × n square of its fill colour.
std::vector<uint8_t> maskable(const engine::Picture& icon, int n) {
    // Two pixels to spare for the anti-aliased edge and the rounding of the centre.
    const int inner = std::max(1, static_cast<int>(std::floor((n * kSafeRadius - 2) / reach(icon))));
    std::vector<uint8_t> small;
    engine::rasterizePicture(icon, inner, inner, small);
    const uint8_t bg[3] = {channel(icon.color.r), channel(icon.color.g), channel(icon.color.b)};
    std::vector<uint8_t> rgba(static_cast<size_t>(n) * n * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        std::copy(bg, bg + 3, rgba.begin() + static_cast<std::ptrdiff_t>(i));
        rgba[i + 3] = 255;
    }
    const int off = (n - inner) / 2;
    for (int y = 0; y < inner; ++y)
        for (int x = 0; x < inner; ++x) {
            const uint8_t* s = &small[(static_cast<size_t>(y) * inner + x) * 4];
            uint8_t* d = &rgba[(static_cast<size_t>(y + off) * n + x + off) * 4];
            for (int k = 0; k < 3; ++k) d[k] = static_cast<uint8_t>((s[k] * s[3] + d[k] * (255 - s[3]) + 127) / 255);
        }
    return rgba;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons ASSETS_DIR OUT_DIR [--maskable] SIZE...\n");
        return 2;
    }
    // The rows come bottom row first; a PNG starts at the top.
    stbi_flip_vertically_on_write(1);
    try {
        engine::Picture icon = engine::loadPicture(argv[1], "icon");
        bool isMaskable = false;
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--maskable") == 0) {
                isMaskable = true;
                continue;
            }
            char* end = nullptr;
            long size = std::strtol(argv[i], &end, 10);
            if (*end || size < 8 || size > 1024) {
                std::fprintf(stderr, "make_icons: a size must be 8 to 1024 pixels, not \"%s\"\n", argv[i]);
                return 2;
            }
            const int n = static_cast<int>(size);
            std::vector<uint8_t> rgba;
            if (isMaskable) rgba = maskable(icon, n);
            else engine::rasterizePicture(icon, n, n, rgba);
            const std::string path =
                std::string(argv[2]) + (isMaskable ? "/sword-duel-maskable-" : "/sword-duel-") + std::to_string(n) + ".png";
            if (!stbi_write_png(path.c_str(), n, n, 4, rgba.data(), n * 4)) {
                std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
