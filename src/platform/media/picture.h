#pragma once
// Pictures for UI images (assets/ui/NAME.json or NAME.png; the format is in
// docs/content-format.md, "Pictures"). A JSON picture is drawn from flat shapes: a fill with an
// optional rounded corner and border, further shapes over it, and an optional large label that
// the renderer sets in its font. rasterizePicture turns the shapes into RGBA pixels.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/registry.h"

namespace engine {

/// A shape drawn over a picture's fill, in the picture's native pixels (origin bottom-left).
struct PictureShape {
    enum class Kind { Rect, Circle, Ring };
    Kind kind = Kind::Rect;
    Vec4 rect{0, 0, 0, 0};  // Rect: x, y, width, height
    float cornerRadius = 0; // Rect
    Vec2 center{0, 0};      // Circle, Ring
    float radius = 0;       // Circle, Ring: outer radius
    float thickness = 0;    // Ring: band width inward from the radius
    Color color{1, 1, 1, 1};
};

struct Picture {
    std::string name;
    std::string file;
    bool isPng = false;         // a PNG file: the renderer decodes `file`; the fields below are unused but width/height
    int width = 64;             // native size in pixels
    int height = 64;
    Color color{1, 1, 1, 1};    // fill
    float cornerRadius = 0;     // native pixels
    float borderWidth = 0;      // native pixels, drawn inside the edge
    Color borderColor{0, 0, 0, 1};
    std::vector<PictureShape> shapes;  // in drawing order, over the fill and border
    std::string label;          // centred text, "" for none
    Color labelColor{1, 1, 1, 1};
    float labelHeight = 0.5f;   // the label's cap height as a fraction of the picture's height
};

/// Reads a JSON picture; `file` names it in errors. Throws LoadError.
Picture parsePicture(const Json& j, std::string name, const std::string& file);
/// Loads assets/ui/NAME.json, or the header of assets/ui/NAME.png. Throws LoadError.
Picture loadPicture(std::string_view assetsDir, std::string_view name);
/// Draws a JSON picture's fill, border and shapes (not its label) at `width` × `height` pixels,
/// anti-aliased, as straight-alpha RGBA8 rows from the bottom row up. Throws for a PNG picture.
void rasterizePicture(const Picture& p, int width, int height, std::vector<uint8_t>& rgba);

}  // namespace engine
