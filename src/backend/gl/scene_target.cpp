/*
 * Renders a frame in two layers: the scene, at a reduced size when the scale asks for it, and the
 * UI over it. drawFrame works out the scaled size and asks the target for a framebuffer of that
 * size. It then lets the scene renderer fill that framebuffer and has present stretch the colour
 * texture over the canvas. When the scaled size equals the canvas, or no framebuffer can be had,
 * the scene goes straight into the window instead. The target keeps its GL objects between frames
 * and makes them again only when the size changes.
 */
#include "backend/gl/scene_target.h"

#include <algorithm>
#include <cmath>

namespace sdl {

namespace {

// One triangle over the whole viewport; the texture coordinates run 0..1 across it.
const char* kStretchVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kStretchFragment = R"(
in vec2 vUv;
uniform sampler2D uScene;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, vUv).rgb, 1.0); }
)";

}  // namespace

SceneTarget::~SceneTarget() {
    release();
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

// Zeroing the names matters as much as deleting them: framebuffer() tests fbo_ to decide whether
// it can reuse it, and the destructor calls this again.
void SceneTarget::release() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    fbo_ = color_ = depth_ = 0;
    width_ = height_ = 0;
}

bool SceneTarget::init(std::string& error) {
    program_ = buildProgram(kStretchVertex, kStretchFragment, error);
    if (!program_) return false;
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "uScene"), 0);
    // The vertex array stays empty because the shader builds its corners from gl_VertexID, but a
    // core profile still needs one bound to draw.
    glGenVertexArrays(1, &vao_);
    return true;
}

GLuint SceneTarget::framebuffer(int width, int height) {
    if (broken_) return 0;
    // A hit leaves the GL bindings alone, while making a new framebuffer ends with framebuffer 0
    // bound, so the caller has to bind the returned name itself.
    if (fbo_ && width == width_ && height == height_) return fbo_;
    release();
    glGenTextures(1, &color_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps; with only level 0 the texture would be
    // incomplete and not sample the scene.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        release();
        // The refusal is remembered, so later frames skip the attempt and draw at full size.
        broken_ = true;
        return 0;
    }
    width_ = width;
    height_ = height;
    return fbo_;
}

void SceneTarget::present(const Viewport& canvas, FrameStats& stats) {
    canvas.apply();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, color_);
    glBindVertexArray(vao_);
    // Vertices 0, 1 and 2 land at (-1,-1), (3,-1) and (-1,3) in clip space, which covers the
    // viewport without a diagonal seam.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    ++stats.drawCalls;
}

Viewport scaledViewport(const Viewport& canvas, float scale) {
    // A 1280 x 720 canvas at 0.75 gives 960 x 540. A scale above 1 is held to the canvas's own
    // size.
    auto side = [&](int n) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(n) * scale))); };
    return {0, 0, std::min(side(canvas.width), canvas.width), std::min(side(canvas.height), canvas.height)};
}

void drawFrame(engine::World& world, SceneRenderer& scene, SceneTarget& target, UiRenderer& ui, const Viewport& canvas,
               float scale, FrameStats& stats) {
    const Viewport scaled = scaledViewport(canvas, scale);
    const bool full = scaled.width == canvas.width && scaled.height == canvas.height;
    const GLuint fbo = full ? 0 : target.framebuffer(scaled.width, scaled.height);
    if (fbo) {
        scene.draw(world, scaled, stats, fbo);
        // present() draws into whatever framebuffer is bound, so the window's must be back before
        // it samples the texture just drawn.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        target.present(canvas, stats);
    } else {
        scene.draw(world, canvas, stats);
    }
    ui.begin(canvas);
    ui.queueWorld(world);
    ui.end(stats);
    // The scissor test also limits glClear, so it must not stay on past the frame.
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace sdl
