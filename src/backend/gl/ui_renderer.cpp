/*
 * Collects the UI as coloured, textured quads on the CPU and draws them in batches. A frame runs
 * begin(), then any queueing through queueWorld(), rect() or text(), then end(), which uploads all
 * the vertices at once and draws them. There is no depth test, so what is queued later covers what
 * was queued earlier. Pictures are loaded the first time they are asked for and kept by name until
 * the renderer is destroyed. Every method that touches textures or programs needs the GL context
 * current.
 */
#include "backend/gl/ui_renderer.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>

#include "backend/gl/gl_util.h"
#include "platform/base/log.h"
#include "platform/base/read_file.h"

namespace sdl {

namespace {

// Maps pixels to clip space: on a screen 1280 wide, x = 320 becomes 0.25 * 2 - 1 = -0.5.
const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;  // pixels, origin bottom-left
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
    fragColor = texture(uTexture, vUv) * vColor;
}
)";

// The same for quads without a picture: their texture is one white texel.
const char* kSolidFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Uploads RGBA pixels into `t` (made when 0). Mipmaps keep pictures and small labels smooth
// when drawn smaller than their pixels; `maxLevel` limits them (the glyph atlas's padding
// covers only the first levels).
GLuint uploadTexture(GLuint t, int width, int height, const uint8_t* rgba, int maxLevel = 1000) {
    // A texture passed in keeps its name, so quads already queued with it stay valid and show the
    // new pixels when end() draws them.
    if (!t) glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    // Set before the mipmaps are made, because it also limits how many levels glGenerateMipmap
    // fills.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, maxLevel);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

// How much darker a pressed control is drawn.
constexpr float kPressedShade = 0.7f;

// A picture is drawn again from its shapes once it shows this much larger than its texture.
constexpr float kRedrawGrowth = 1.5f;
constexpr int kMaxPictureSide = 2048;


}  // namespace

UiRenderer::~UiRenderer() {
    for (auto& [name, p] : pictures_)
        if (p.texture) glDeleteTextures(1, &p.texture);
    if (white_) glDeleteTextures(1, &white_);
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
    if (solidProgram_) glDeleteProgram(solidProgram_);
}

// Keeps a pointer to the font, which must outlive the renderer. After a failure the destructor
// still deletes whatever was made.
bool UiRenderer::init(const FontAtlas& font, std::string& error) {
    font_ = &font;
    program_ = buildProgram(kVertex, kFragment, error);
    if (!program_) return false;
    uScreen_ = glGetUniformLocation(program_, "uScreen");
    solidProgram_ = buildProgram(kVertex, kSolidFragment, error);
    if (!solidProgram_) return false;
    uSolidScreen_ = glGetUniformLocation(solidProgram_, "uScreen");
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uTexture"), 0);
    const uint8_t white[4] = {255, 255, 255, 255};
    // This texture also serves as a mark: end() picks the solid program for batches that carry its
    // name.
    white_ = uploadTexture(0, 1, 1, white);
    // Without a loaded font fontTexture_ stays 0 and text() queues nothing, while rectangles and
    // pictures still draw.
    if (font.loaded()) {
        // White glyphs whose alpha is the coverage, so labels tint like any image.
        std::vector<uint8_t> rgba(font.coverage().size() * 4, 255);
        for (size_t i = 0; i < font.coverage().size(); ++i) rgba[i * 4 + 3] = font.coverage()[i];
        fontTexture_ = uploadTexture(0, font.width(), font.height(), rgba.data(), 2);
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // The vertex array remembers the buffer bound here, so end() can give vbo_ new storage without
    // setting the attributes again.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, r)));
    glBindVertexArray(0);
    return true;
}

void UiRenderer::begin(const Viewport& viewport) {
    viewport_ = viewport;
    vertices_.clear();
    batches_.clear();
}

void UiRenderer::rasterize(PictureTexture& p, int width, int height) {
    // pixels_ is scratch space shared by all pictures; its contents matter only until the upload
    // on the next line.
    engine::rasterizePicture(p.data, width, height, pixels_);
    p.texture = uploadTexture(p.texture, width, height, pixels_.data());
    p.width = width;
    p.height = height;
}

// Loads on first use, then answers from the cache. The drawn size matters only to pictures made of
// shapes, which may be rasterized again larger; a PNG keeps its own pixels.
const UiRenderer::PictureTexture& UiRenderer::picture(std::string_view name, float drawnWidth, float drawnHeight) {
    auto it = pictures_.find(name);
    if (it == pictures_.end()) {
        PictureTexture p;
        try {
            p.data = engine::loadPicture(assetsDir_, name);
            if (p.data.isPng) {
                int w = 0, h = 0, channels = 0;
                // Set before each decode because the flag belongs to the calling thread.
                stbi_set_flip_vertically_on_load_thread(1);  // GL's rows run bottom-up
                std::string bytes, why;
                if (!engine::readFileLimited(p.data.file, engine::file_limits::kPicture, bytes, why))
                    throw engine::LoadError(p.data.file + ": " + why);
                // The final 4 asks for RGBA whatever the file holds, which is the layout
                // uploadTexture expects.
                unsigned char* pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                              static_cast<int>(bytes.size()), &w, &h, &channels, 4);
                if (!pixels) throw engine::LoadError(p.data.file + ": " + stbi_failure_reason());
                p.texture = uploadTexture(0, w, h, pixels);
                p.width = w;
                p.height = h;
                stbi_image_free(pixels);
            } else {
                p.shapes = true;
                rasterize(p, p.data.width, p.data.height);
            }
        } catch (const std::exception& e) {
            // Once per picture: it then draws as a plain rectangle of the image's colour.
            engine::logError(std::string("cannot draw the picture \"") + std::string(name) + "\": " + e.what());
        }
        // A picture that failed is stored as well, with texture 0, so later frames neither read
        // the file nor log again.
        it = pictures_.emplace(std::string(name), std::move(p)).first;
    }
    PictureTexture& p = it->second;
    if (p.shapes && p.texture &&
        (drawnWidth > static_cast<float>(p.width) * kRedrawGrowth || drawnHeight > static_cast<float>(p.height) * kRedrawGrowth)) {
        // At the drawn size the edges are sampled where they show: sharp, not blurred by stretching.
        auto grown = [](float drawn, int current) { return std::max(current, std::min(static_cast<int>(std::ceil(drawn)), kMaxPictureSide)); };
        // A 100 x 100 texture is kept up to a drawn side of 150; drawn 160 wide and 120 high, it
        // becomes 160 x 120. Neither side ever shrinks.
        int w = grown(drawnWidth, p.width), h = grown(drawnHeight, p.height);
        // At the size limit nothing grows any more: a 2048 texture drawn 4000 wide passes the test
        // above but asks for 2048 again, and without this check it would be rasterized every
        // frame.
        if (w > p.width || h > p.height) rasterize(p, w, h);
    }
    return p;
}

// Only neighbouring quads with the same texture share a batch. Picture A, a label and picture A
// again make three batches, since merging the two A quads would change which covers the label.
void UiRenderer::quad(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, engine::Color c) {
    // A quad with no opacity changes no pixel (a faded-out overlay covers the whole screen, and a
    // software rasteriser would still blend every pixel of it).
    if (c.a <= 0.0f) return;
    if (batches_.empty() || batches_.back().texture != texture)
        batches_.push_back({texture, static_cast<GLsizei>(vertices_.size()), 0});
    // Two triangles sharing the diagonal from (x0, y0) to (x1, y1); there is no index buffer, so
    // those two corners are repeated.
    const Vertex corners[6] = {
        {x0, y0, u0, v0, c.r, c.g, c.b, c.a}, {x1, y0, u1, v0, c.r, c.g, c.b, c.a}, {x1, y1, u1, v1, c.r, c.g, c.b, c.a},
        {x0, y0, u0, v0, c.r, c.g, c.b, c.a}, {x1, y1, u1, v1, c.r, c.g, c.b, c.a}, {x0, y1, u0, v1, c.r, c.g, c.b, c.a},
    };
    vertices_.insert(vertices_.end(), std::begin(corners), std::end(corners));
    batches_.back().count += 6;
}

// With no picture name, or one that could not be loaded, the white texture leaves a plain
// rectangle in the given colour.
void UiRenderer::rect(const engine::ScreenRect& r, engine::Color color, std::string_view pictureName) {
    GLuint texture = white_;
    const PictureTexture* pic = nullptr;
    if (!pictureName.empty()) {
        pic = &picture(pictureName, r.width, r.height);
        if (pic->texture) texture = pic->texture;
    }
    quad(texture, r.x, r.y, r.x + r.width, r.y + r.height, 0, 0, 1, 1, color);
    if (pic && !pic->data.label.empty()) {
        engine::Color lc = pic->data.labelColor;
        // The word fades together with its picture.
        lc.a *= color.a;
        // The label's cap height is a share of the drawn height; cap height grows linearly with size.
        float pixelSize = pic->data.labelHeight * r.height / std::max(font_->capHeight(1), 1e-6f);
        // A picture's word shrinks to stay inside the picture, like a label with bestFit.
        pixelSize = engine::fitPixelSize(*font_, pic->data.label, pixelSize, 1, r.width * 0.94f, r.height);
        // Queued after the picture's quad, so the word lies on top of it.
        text(pic->data.label, pixelSize, r, engine::TextAlign::MiddleCenter, lc, false);
    }
}

void UiRenderer::text(std::string_view utf8, float pixelSize, const engine::ScreenRect& r, engine::TextAlign align, engine::Color color,
                      bool wrap) {
    if (!fontTexture_) return;
    glyphs_.clear();
    font_->layout(utf8, pixelSize, r, align, wrap, glyphs_);
    // All glyphs come from one texture, so a label usually costs a single draw call, and
    // neighbouring labels can share it.
    for (const GlyphQuad& g : glyphs_) quad(fontTexture_, g.x0, g.y0, g.x1, g.y1, g.u0, g.v0, g.u1, g.v1, color);
}

// Queues objects in the order of the draw list, each one's image before its text, and the focus
// ring last. It may load or rasterize pictures on the way, but draws nothing itself.
void UiRenderer::queueWorld(engine::World& world) {
    auto& ui = world.system<engine::UiSystem>();
    ui.drawList(drawList_);
    const engine::Selectable* pressed = ui.pressedControl();
    for (engine::GameObject* o : drawList_) {
        engine::ScreenRect r = ui.screenRect(*o);
        if (auto* image = o->getComponent<engine::Image>(); image && image->enabled) {
            engine::Color colour = image->color;
            // A control held down under the pointer is drawn darker: the press shows.
            if (pressed && o == &pressed->gameObject()) colour = {colour.r * kPressedShade, colour.g * kPressedShade, colour.b * kPressedShade, colour.a};
            float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
            // Only a full image goes through rect(), so a picture's own label does not appear on a
            // partly filled one.
            if (fill >= 1.0f) {
                rect(r, colour, image->sprite.name);
            } else if (fill > 0.0f) {
                // Horizontal fill from the left: the picture is cut, not squeezed.
                GLuint texture = white_;
                if (!image->sprite.name.empty())
                    if (GLuint t = picture(image->sprite.name, r.width, r.height).texture) texture = t;
                // The right edge and the texture's right coordinate shrink together: an image 200
                // pixels wide at a fill of 0.25 covers 50 pixels and shows the left quarter of the
                // picture.
                quad(texture, r.x, r.y, r.x + r.width * fill, r.y + r.height, 0, 0, fill, 1, colour);
            }
        }
        if (auto* label = o->getComponent<engine::Text>(); label && label->enabled && !label->text.empty())
            text(label->text, ui.labelPixelSize(*label, r), r, label->alignment, label->color);
    }
    // The control a key or gamepad player is on: a ring around it, over everything else.
    if (const engine::Selectable* focused = ui.focusedControl()) {
        const engine::ScreenRect r = ui.screenRect(focused->gameObject());
        // The ring's thickness follows the shorter side of the viewport: 6 pixels at 1080, and
        // never under 3.
        const float t = std::max(3.0f, std::round(std::min(viewport_.width, viewport_.height) / 180.0f));
        const float gap = t;
        const engine::Color ring{1.0f, 0.82f, 0.2f, 1.0f};
        // For a control at x = 100 with t = 6, the ring's outer edge is at 88 and its inner edge
        // at 94, leaving a gap of 6 pixels.
        const float x0 = r.x - gap - t, y0 = r.y - gap - t, x1 = r.x + r.width + gap + t, y1 = r.y + r.height + gap + t;
        rect({x0, y0, x1 - x0, t}, ring);
        rect({x0, y1 - t, x1 - x0, t}, ring);
        // The side strips stop short of the top and bottom ones, so the corners are not drawn
        // twice.
        rect({x0, y0 + t, t, y1 - y0 - 2 * t}, ring);
        rect({x1 - t, y0 + t, t, y1 - y0 - 2 * t}, ring);
    }
}

void UiRenderer::end(FrameStats& stats) {
    // An empty frame leaves the GL state as it was.
    if (vertices_.empty()) return;
    viewport_.apply();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    const float width = static_cast<float>(viewport_.width), height = static_cast<float>(viewport_.height);
    // Uniforms belong to a program, so the screen size is set in both before the batches switch
    // between them.
    glUseProgram(solidProgram_);
    glUniform2f(uSolidScreen_, width, height);
    glUseProgram(program_);
    glUniform2f(uScreen_, width, height);
    GLuint inUse = program_;
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > vboCapacity_) {
        // Growing to at least double keeps a slowly growing UI from reallocating each frame: with
        // room for 10000 bytes, a need of 10800 reserves 20000.
        vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    glActiveTexture(GL_TEXTURE0);
    for (const Batch& b : batches_) {
        const GLuint program = b.texture == white_ ? solidProgram_ : program_;
        if (program != inUse) glUseProgram(inUse = program);
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    stats.uiQuads += static_cast<int>(vertices_.size() / 6);
}

}  // namespace sdl
