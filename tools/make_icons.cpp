// Draws the game's icon (assets/ui/icon.json, a picture drawn by the same code as the game's UI
// pictures) as PNG files at the sizes desktops and browsers ask for.
// Usage: make_icons ASSETS_DIR OUT_DIR SIZE... ; writes OUT_DIR/sword-duel-SIZE.png per size.
#include <stb_image_write.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/media/picture.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: make_icons ASSETS_DIR OUT_DIR SIZE...\n");
        return 2;
    }
    // The rows come bottom row first; a PNG starts at the top.
    stbi_flip_vertically_on_write(1);
    try {
        engine::Picture icon = engine::loadPicture(argv[1], "icon");
        for (int i = 3; i < argc; ++i) {
            char* end = nullptr;
            long size = std::strtol(argv[i], &end, 10);
            if (*end || size < 8 || size > 1024) {
                std::fprintf(stderr, "make_icons: a size must be 8 to 1024 pixels, not \"%s\"\n", argv[i]);
                return 2;
            }
            const int n = static_cast<int>(size);
            std::vector<uint8_t> rgba;
            engine::rasterizePicture(icon, n, n, rgba);
            const std::string path = std::string(argv[2]) + "/sword-duel-" + std::to_string(n) + ".png";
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
