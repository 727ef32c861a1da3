/*
 * Builds a Picture from a JSON description or a PNG header, and turns the JSON kind into pixels.
 * loadPicture looks for NAME.json first, then NAME.png; JSON goes on to parsePicture, which throws
 * LoadError at the first bad field. The scene codecs report through a PictureContext, whose stack
 * of field names must be pushed and popped in step with the reading, or errors name the wrong
 * field. rasterizePicture works per pixel, from signed distance to coverage to a blend, laying
 * down fill, border and shapes in that order.
 */
#include "platform/media/picture.h"

#include "platform/base/read_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/scene/describe.h"

namespace engine {

namespace {

[[noreturn]] void failPicture(const std::string& file, const std::string& message) { throw LoadError(file + ": " + message); }

// A picture's largest side in pixels, drawn shapes and PNG files alike.
constexpr int kMaxPictureSide = 4096;

// Lets picture files use the scenes' colour codec, so colours are written the same everywhere.
class PictureContext : public LoadContext {
public:
    explicit PictureContext(std::string file) : file_(std::move(file)) {}
    [[noreturn]] void fail(std::string_view message) override { engine::failPicture(file_, fieldPath() + ": " + std::string(message)); }
    // A picture has no object tree to wait for, so the fixup runs at once.
    void defer(std::function<void(LoadContext&)> fixup) override { fixup(*this); }
    GameObject* resolvePath(std::string_view) override { return nullptr; }
    TemplateRef loadTemplate(std::string_view) override { engine::failPicture(file_, "a picture cannot name a template"); }
    bool assetExists(std::string_view, std::string_view) override { return false; }

private:
    std::string file_;
};

using KeyList = std::initializer_list<const char*>;

// fail() throws, so the key pushed for the message needs no matching pop.
void onlyKeys(const Json& j, KeyList keys, PictureContext& ctx) {
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = std::any_of(keys.begin(), keys.end(), [&](const char* k) { return it.key() == k; });
        if (!known) {
            ctx.pushField(it.key());
            ctx.fail("unknown key");
        }
    }
}

// An absent key leaves `out` as it was, which is how the defaults in Picture and PictureShape
// survive. A key set to null counts as present and goes to the codec.
template <class T> void readIf(const Json& j, const char* key, T& out, PictureContext& ctx) {
    if (!j.contains(key)) return;
    ctx.pushField(key);
    FieldCodec<T>::read(j[key], out, ctx);
    ctx.popField();
}

// The test runs even when the key is absent, so the default in `out` must not be negative either.
// readIf has popped the key by then, hence the second push before failing.
void readNonNegative(const Json& j, const char* key, float& out, PictureContext& ctx) {
    readIf(j, key, out, ctx);
    if (out < 0) {
        ctx.pushField(key);
        ctx.fail("must not be negative");
    }
}

PictureShape parseShape(const Json& j, PictureContext& ctx) {
    if (!j.is_object()) ctx.fail("a shape must be a JSON object");
    PictureShape s;
    std::string kind;
    readIf(j, "shape", kind, ctx);
    if (kind == "rect") {
        onlyKeys(j, {"shape", "rect", "cornerRadius", "color"}, ctx);
        s.kind = PictureShape::Kind::Rect;
        // contains() must come first: nlohmann's const operator[] may not be given a missing key.
        // The four get<float>() calls below rely on this whole check.
        if (!j.contains("rect") || !j["rect"].is_array() || j["rect"].size() != 4 ||
            !std::all_of(j["rect"].begin(), j["rect"].end(), [](const Json& v) { return v.is_number(); }))
            ctx.fail("a rect shape needs \"rect\": [x, y, width, height]");
        s.rect = Vec4(j["rect"][0].get<float>(), j["rect"][1].get<float>(), j["rect"][2].get<float>(), j["rect"][3].get<float>());
        readNonNegative(j, "cornerRadius", s.cornerRadius, ctx);
    } else if (kind == "circle" || kind == "ring") {
        s.kind = kind == "circle" ? PictureShape::Kind::Circle : PictureShape::Kind::Ring;
        if (kind == "circle") onlyKeys(j, {"shape", "center", "radius", "color"}, ctx);
        else onlyKeys(j, {"shape", "center", "radius", "thickness", "color"}, ctx);
        if (!j.contains("center") || !j.contains("radius")) ctx.fail("a " + kind + " needs \"center\" and \"radius\"");
        readIf(j, "center", s.center, ctx);
        readNonNegative(j, "radius", s.radius, ctx);
        if (kind == "ring") {
            if (!j.contains("thickness")) ctx.fail("a ring needs a \"thickness\"");
            readNonNegative(j, "thickness", s.thickness, ctx);
        }
    } else {
        ctx.fail("\"shape\" must be rect, circle or ring");
    }
    readIf(j, "color", s.color, ctx);
    return s;
}

// Signed distance from p to a rounded box (negative inside).
float roundedBoxDistance(Vec2 p, Vec2 min, Vec2 max, float radius) {
    Vec2 center = (min + max) * 0.5f;
    Vec2 half = (max - min) * 0.5f;
    // Caps the radius at half the shorter side: a 100 by 20 box with radius 30 gets 10 and becomes
    // a capsule.
    radius = std::fmin(radius, std::fmin(half.x, half.y));
    // abs() folds the point into one quadrant, and q is its offset from the centre of that
    // corner's arc. For a box from 0 to 10 with radius 2, the point (10, 5) gives q = (2, -3) and
    // 2 + 0 - 2 = 0, on the edge; the box's centre gives q = (-3, -3) and 0 - 3 - 2 = -5.
    Vec2 q = glm::abs(p - center) - half + Vec2(radius);
    Vec2 outside = glm::max(q, Vec2(0));
    return glm::length(outside) + std::fmin(std::fmax(q.x, q.y), 0.0f) - radius;
}

// Fraction of a pixel of width `pixel` (in native units) that lies inside distance d <= 0.
float coverage(float d, float pixel) { return std::clamp(0.5f - d / pixel, 0.0f, 1.0f); }

struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;  // premultiplied
};

// Blends `c`, which is not premultiplied, over `dst`, which is. Opaque red at cover 0.5 over
// opaque blue gives r 0.5, b 0.5, a 1.
void paint(Rgba& dst, const Color& c, float cover) {
    float a = c.a * cover;
    dst.r = c.r * a + dst.r * (1 - a);
    dst.g = c.g * a + dst.g * (1 - a);
    dst.b = c.b * a + dst.b * (1 - a);
    dst.a = a + dst.a * (1 - a);
}

// Widening before the shift keeps a top byte of 128 or more out of int's sign bit. Bytes 0, 0, 2,
// 128 give 640.
uint32_t bigEndian32(const unsigned char* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }

}  // namespace

Picture parsePicture(const Json& j, std::string name, const std::string& file) {
    PictureContext ctx(file);
    if (!j.is_object()) ctx.fail("a picture must be a JSON object");
    onlyKeys(j, {"size", "color", "cornerRadius", "border", "shapes", "label"}, ctx);
    // Keys left out keep the struct's defaults, so {} gives a white 64 by 64 picture.
    Picture p;
    p.name = std::move(name);
    p.file = file;
    if (j.contains("size")) {
        const Json& s = j["size"];
        ctx.pushField("size");
        if (!s.is_array() || s.size() != 2 || !s[0].is_number_integer() || !s[1].is_number_integer() || s[0].get<int>() <= 0 ||
            s[1].get<int>() <= 0 || s[0].get<int>() > kMaxPictureSide || s[1].get<int>() > kMaxPictureSide)
            ctx.fail("expected [width, height] in whole pixels, 1 to 4096");
        ctx.popField();
        p.width = s[0].get<int>();
        p.height = s[1].get<int>();
    }
    readIf(j, "color", p.color, ctx);
    readNonNegative(j, "cornerRadius", p.cornerRadius, ctx);
    if (j.contains("border")) {
        const Json& b = j["border"];
        ctx.pushField("border");
        if (!b.is_object() || !b.contains("width")) ctx.fail("expected {\"width\": pixels, \"color\": colour}");
        onlyKeys(b, {"width", "color"}, ctx);
        readNonNegative(b, "width", p.borderWidth, ctx);
        readIf(b, "color", p.borderColor, ctx);
        ctx.popField();
    }
    if (j.contains("shapes")) {
        ctx.pushField("shapes");
        if (!j["shapes"].is_array()) ctx.fail("expected a list of shapes");
        for (size_t i = 0; i < j["shapes"].size(); ++i) {
            ctx.pushField("[" + std::to_string(i) + "]");
            p.shapes.push_back(parseShape(j["shapes"][i], ctx));
            ctx.popField();
        }
        ctx.popField();
    }
    if (j.contains("label")) {
        const Json& l = j["label"];
        ctx.pushField("label");
        if (!l.is_object() || !l.contains("text")) ctx.fail("expected {\"text\": ..., \"color\": colour, \"height\": fraction}");
        onlyKeys(l, {"text", "color", "height"}, ctx);
        readIf(l, "text", p.label, ctx);
        readIf(l, "color", p.labelColor, ctx);
        readIf(l, "height", p.labelHeight, ctx);
        // Also runs when "height" is missing, where the default of 0.5 passes. readIf popped the
        // key, so it is pushed again for the message.
        if (!(p.labelHeight > 0 && p.labelHeight <= 1)) {
            ctx.pushField("height");
            ctx.fail("must be above 0 and at most 1");
        }
        ctx.popField();
    }
    return p;
}

Picture loadPicture(std::string_view assetsDir, std::string_view name) {
    std::filesystem::path dir = std::filesystem::path(assetsDir) / "ui";
    std::string json = (dir / (std::string(name) + ".json")).string();
    // JSON wins when both files exist, and a broken one throws instead of falling back to the PNG.
    if (std::filesystem::exists(json)) {
        std::string text, error;
        if (!readFileLimited(json, file_limits::kDataFile, text, error)) failPicture(json, error);
        Json j;
        try {
            j = Json::parse(text);
        } catch (const Json::parse_error& e) {
            failPicture(json, std::string("is not valid JSON: ") + e.what());
        }
        return parsePicture(j, std::string(name), json);
    }
    std::string png = (dir / (std::string(name) + ".png")).string();
    if (!std::filesystem::exists(png)) throw LoadError("no picture \"" + std::string(name) + "\" (neither " + json + " nor " + png + ")");
    // Only the header is read here: the renderer decodes the pixels, from a file of bounded size
    // and an image of bounded size (a small file can declare a huge one).
    std::error_code ec;
    if (const auto bytes = std::filesystem::file_size(png, ec); !ec && bytes > file_limits::kPicture)
        failPicture(png, "is larger than the limit of " + byteSize(file_limits::kPicture));
    std::ifstream in(png, std::ios::binary);
    // 24 bytes reach to the end of the image size: 8 of signature, 4 of chunk length, the type
    // IHDR at 12, width at 16 and height at 20.
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A file that cannot be opened or is too short gives a gcount() below 24 and gets the same
    // message.
    if (in.gcount() < 24 || std::memcmp(head, signature, 8) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        failPicture(png, "is not a PNG file");
    Picture p;
    p.name = std::string(name);
    p.file = png;
    p.isPng = true;
    p.width = static_cast<int>(bigEndian32(head + 16));
    p.height = static_cast<int>(bigEndian32(head + 20));
    // A stored size of 2^31 or more turns negative in the cast to int, so it is caught here along
    // with zero.
    if (p.width <= 0 || p.height <= 0) failPicture(png, "has an empty image size");
    if (p.width > kMaxPictureSide || p.height > kMaxPictureSide)
        failPicture(png, "is " + std::to_string(p.width) + "x" + std::to_string(p.height) + " pixels; pictures have at most " +
                      std::to_string(kMaxPictureSide) + " on a side");
    return p;
}

void rasterizePicture(const Picture& p, int width, int height, std::vector<uint8_t>& rgba) {
    if (p.isPng) throw std::invalid_argument("rasterizePicture: \"" + p.name + "\" is a PNG file; decode it instead");
    if (width <= 0 || height <= 0) throw std::invalid_argument("rasterizePicture: size must be positive");
    // The cast makes the product a size_t: 30000 x 30000 x 4 would overflow an int. assign() also
    // drops whatever the vector held, so callers can reuse it.
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    Vec2 scale(static_cast<float>(p.width) / width, static_cast<float>(p.height) / height);
    float pixel = std::fmax(scale.x, scale.y);  // one output pixel in native units
    Vec2 size(static_cast<float>(p.width), static_cast<float>(p.height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Samples at pixel centres. Row 0 is the bottom of the picture because native y grows
            // upwards, so no flip is needed.
            Vec2 at((x + 0.5f) * scale.x, (y + 0.5f) * scale.y);
            float d = roundedBoxDistance(at, Vec2(0), size, p.cornerRadius);
            Rgba px;
            paint(px, p.color, coverage(d, pixel));
            // Coverage of the whole box minus coverage of the part deeper than the border width
            // leaves the band. For width 2 and pixel 1, d = -1 gives 1 - 0 = 1 and d = -5 gives 1
            // - 1 = 0.
            if (p.borderWidth > 0) paint(px, p.borderColor, coverage(d, pixel) - coverage(d + p.borderWidth, pixel));
            for (const PictureShape& s : p.shapes) {
                float cover = 0;
                switch (s.kind) {
                    case PictureShape::Kind::Rect: {
                        Vec2 min(s.rect.x, s.rect.y);
                        cover = coverage(roundedBoxDistance(at, min, min + Vec2(s.rect.z, s.rect.w), s.cornerRadius), pixel);
                        break;
                    }
                    case PictureShape::Kind::Circle: cover = coverage(glm::length(at - s.center) - s.radius, pixel); break;
                    case PictureShape::Kind::Ring: {
                        float r = glm::length(at - s.center);
                        // Outer disc minus inner disc: radius 10 and thickness 3 paint r from 7 to
                        // 10.
                        cover = coverage(r - s.radius, pixel) - coverage(r - (s.radius - s.thickness), pixel);
                        break;
                    }
                }
                if (cover > 0) paint(px, s.color, cover);
            }
            uint8_t* out = &rgba[(static_cast<size_t>(y) * width + x) * 4];
            float a = px.a;
            // Divides the alpha back out: white at half coverage is held as 0.5 with alpha 0.5 and
            // comes out as 255 with alpha 128. A fully clear pixel skips the division by zero and
            // becomes 0. The clamp has to precede the cast, since a result above 255 would not fit
            // a uint8_t.
            auto channel = [a](float premultiplied) {
                float straight = a > 0 ? premultiplied / a : 0;
                return static_cast<uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
            };
            out[0] = channel(px.r);
            out[1] = channel(px.g);
            out[2] = channel(px.b);
            out[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
    }
}

}  // namespace engine
