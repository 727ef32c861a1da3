#pragma once
// Draws the UI over the scene: the canvases' images (colour, alpha, horizontal fill, picture)
// and text labels in drawing order, and any overlay the backend adds (ads), batched into one
// vertex upload per frame with a draw call per texture change.
#include "backend/gl/gl_api.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/gl/font_atlas.h"
#include "backend/gl/scene_renderer.h"
#include "platform/media/picture.h"
#include "platform/systems/ui.h"

namespace sdl {

class UiRenderer {
public:
    UiRenderer() = default;
    ~UiRenderer();
    UiRenderer(const UiRenderer&) = delete;
    UiRenderer& operator=(const UiRenderer&) = delete;

    /// Builds the shader and the font's texture; false with the reason on failure.
    bool init(const FontAtlas& font, std::string& error);
    /// Starts a frame drawn into the viewport: UI pixels are the viewport's (origin at its lower
    /// left corner), and nothing is drawn outside it.
    void begin(const Viewport& viewport);
    /// Queues every image and label of the world's active canvases, in drawing order.
    void queueWorld(engine::World& world);
    /// Queues a rectangle of one colour, or of a picture tinted by the colour.
    void rect(const engine::ScreenRect& r, engine::Color color, std::string_view picture = {});
    /// Queues a label in pixels.
    void text(std::string_view utf8, float pixelSize, const engine::ScreenRect& r, engine::TextAlign align, engine::Color color,
              bool wrap = true);
    /// Draws everything queued since begin().
    void end(FrameStats& stats);
    const FontAtlas& font() const { return *font_; }
    /// Where pictures are read from (the world's assets folder).
    void setAssetsDir(std::string dir) { assetsDir_ = std::move(dir); }

private:
    struct Vertex {
        float x, y, u, v;
        float r, g, b, a;
    };
    struct Batch {
        GLuint texture;
        GLsizei first, count;
    };
    struct PictureTexture {
        GLuint texture = 0;  // 0: the picture could not be loaded (drawn as plain colour)
        bool shapes = false; // drawn from shapes (may be drawn again at a larger size), not a PNG
        engine::Picture data;
        int width = 0, height = 0;  // of the texture
    };
    /// The picture's texture, drawn again from its shapes when it is shown much larger than its
    /// texture, so corners and borders stay sharp.
    const PictureTexture& picture(std::string_view name, float drawnWidth = 0, float drawnHeight = 0);
    void rasterize(PictureTexture& p, int width, int height);
    void quad(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, engine::Color c);

    GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0, fontTexture_ = 0;
    GLint uScreen_ = -1;
    // Plain colour, for the quads of no picture (white_): a software rasteriser need not sample.
    GLuint solidProgram_ = 0;
    GLint uSolidScreen_ = -1;
    size_t vboCapacity_ = 0;
    const FontAtlas* font_ = nullptr;
    std::string assetsDir_ = "assets";
    Viewport viewport_;
    std::vector<Vertex> vertices_;
    std::vector<Batch> batches_;
    std::vector<GlyphQuad> glyphs_;
    std::vector<engine::GameObject*> drawList_;
    std::vector<uint8_t> pixels_;  // scratch of rasterize
    struct NameHash {  // lets the per-frame look-up take a string_view without a copy
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, PictureTexture, NameHash, std::equal_to<>> pictures_;
};

}  // namespace sdl
