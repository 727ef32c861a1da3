#pragma once
// Small helpers over OpenGL 3.3 core / OpenGL ES 3.0 (through libepoxy): shader programs whose
// sources are written once in the common subset, and the frame's draw-call counter.
#include "backend/gl/gl_api.h"

#include <string>
#include <string_view>

#include "platform/scene/input.h"

namespace sdl {

/// True when the current context is OpenGL ES (shaders then get the ES version line).
bool glIsEs();

/// Compiles and links a program from bodies without a #version line. On failure returns 0 and
/// puts the compiler's message in `error`.
GLuint buildProgram(const char* vertexBody, const char* fragmentBody, std::string& error);

/// True for a renderer string (GL_RENDERER) that names a CPU rasteriser: Mesa's llvmpipe and
/// softpipe, or SwiftShader.
bool isSoftwareRasterizer(std::string_view renderer);

/// Samples per pixel to ask of the window's framebuffer. `setting` is SD_MSAA (null when unset):
/// "0" none, "4" four everywhere; otherwise four, except on a CPU rasteriser, which shades every
/// sample (a GPU resolves them almost for free), so none there.
int multisamplesFor(const char* setting, std::string_view renderer);

/// The part of the window a frame is drawn into (the letterboxed canvas), in whole pixels from
/// the window's lower left corner.
struct Viewport {
    int x = 0, y = 0, width = 1, height = 1;
    /// Makes it the viewport and the scissor box (the scissor test on), so nothing drawn spills
    /// onto the bars around it.
    void apply() const;
};

/// Starts a frame of the window's framebuffer (`drawableWidth` x `drawableHeight` pixels): a window
/// narrower than the landscape layout is letterboxed, its bars cleared black, and the canvas the
/// input lays out and maps the pointer into is returned, for the scene and the UI to draw in.
Viewport beginLetterboxedFrame(const engine::Input& input, int drawableWidth, int drawableHeight);

/// Draw calls issued since the last reset (for the frame statistics).
struct DrawCounter {
    int calls = 0;
    void reset() { calls = 0; }
};
DrawCounter& drawCounter();

}  // namespace sdl
