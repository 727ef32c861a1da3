#pragma once
// The 3D view at a share of the canvas's resolution: the scene drawn into an offscreen colour
// texture and depth buffer of the scaled size, then stretched over the canvas with linear
// filtering; the UI is drawn over it at the canvas's own resolution, so its text stays sharp.
// The texture is exactly the scaled size (made again when that changes, which the render scale
// does rarely), so the filtered edge samples only the scene's own pixels: no seam.
#include "backend/gl/gl_api.h"

#include <string>

#include "backend/gl/gl_util.h"
#include "backend/gl/scene_renderer.h"
#include "backend/gl/ui_renderer.h"

namespace sdl {

class SceneTarget {
public:
    SceneTarget() = default;
    ~SceneTarget();
    SceneTarget(const SceneTarget&) = delete;
    SceneTarget& operator=(const SceneTarget&) = delete;

    /// Builds the stretching program; false with the compiler's message. Needs a current context.
    bool init(std::string& error);
    /// The framebuffer to draw a `width` x `height` scene into (made or resized as needed); 0 if
    /// the driver refuses it.
    GLuint framebuffer(int width, int height);
    /// Draws the last scene drawn into the framebuffer over `canvas` of the bound framebuffer.
    void present(const Viewport& canvas, FrameStats& stats);

private:
    void release();
    GLuint program_ = 0, vao_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
    bool broken_ = false;  // the driver refused the framebuffer: draw at the full resolution
};

/// The scene's pixel size at `scale` of each side of `canvas` (at least 1 x 1).
Viewport scaledViewport(const Viewport& canvas, float scale);

/// One frame of the world into `canvas` of the window's framebuffer: the scene at `scale` of
/// each side (straight into the window at 1, else through `target`), then the UI over it.
void drawFrame(engine::World& world, SceneRenderer& scene, SceneTarget& target, UiRenderer& ui, const Viewport& canvas,
               float scale, FrameStats& stats);

}  // namespace sdl
