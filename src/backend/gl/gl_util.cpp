/*
 * Builds shader programs that run on both desktop OpenGL and OpenGL ES, chooses a multisample
 * count, and prepares the window's framebuffer for a letterboxed frame. Program building compiles
 * two stages through one local helper and links them, with 0 as the failure value at each step.
 * Starting a frame only computes the canvas and clears the bars; drawing is confined to the canvas
 * once the returned viewport is applied.
 */
#include "backend/gl/gl_util.h"

#include <vector>

namespace sdl {

#ifdef __EMSCRIPTEN__
bool glIsEs() { return true; }  // WebGL 2
#else
// libepoxy asks the current context, so one has to be current before this or any shader
// compilation runs.
bool glIsEs() { return !epoxy_is_desktop_gl(); }
#endif

bool isSoftwareRasterizer(std::string_view renderer) {
    // Searches for a substring, case-sensitively, because drivers add details such as versions
    // around the name.
    for (std::string_view name : {"llvmpipe", "softpipe", "SwiftShader"})
        if (renderer.find(name) != std::string_view::npos) return true;
    return false;
}

int multisamplesFor(const char* setting, std::string_view renderer) {
    const std::string_view chosen = setting ? setting : "";
    if (chosen == "0") return 0;
    if (chosen == "4") return 4;
    // Reached for an unset variable and for any value other than "0" or "4": "2" on llvmpipe still
    // gives 0.
    return isSoftwareRasterizer(renderer) ? 0 : 4;
}

namespace {

GLuint compile(GLenum kind, const char* body, std::string& error) {
    // highp in both stages: a uniform used by both (the eye position) must have one precision,
    // and OpenGL ES 3.0 fragment shaders always have highp.
    std::string source = glIsEs() ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
    // The body goes after the prefix because GLSL wants #version ahead of any other code.
    source += body;
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // At least one zeroed byte, so `log.data()` is a valid empty string even when the driver
        // reports no log.
        std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
        glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GLuint buildProgram(const char* vertexBody, const char* fragmentBody, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexBody, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The shaders are still attached, so GL only marks them for deletion and frees them along with
    // the program; no handles need keeping on either outcome.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
        glGetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

DrawCounter& drawCounter() {
    // One counter for the whole process, created on first use; callers share it by reference.
    static DrawCounter counter;
    return counter;
}

Viewport beginLetterboxedFrame(const engine::Input& input, int drawableWidth, int drawableHeight) {
    const engine::Vec2 drawable{static_cast<float>(drawableWidth), static_cast<float>(drawableHeight)};
    // The input's canvas, unless it was told another window size (a script's `screen` in a window).
    const engine::CanvasArea area = input.windowSize() == drawable ? input.canvas() : engine::canvasArea(drawable);
    const Viewport canvas{static_cast<int>(area.origin.x), static_cast<int>(area.origin.y), static_cast<int>(area.size.x),
                          static_cast<int>(area.size.y)};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // glClear obeys the scissor box, and apply() leaves the test on, so a box left from the
    // previous frame would keep the bars from being cleared.
    glDisable(GL_SCISSOR_TEST);
    // Clears the whole window, canvas included. When the canvas fills the window nothing is
    // cleared here, so the old pixels remain until the caller draws or clears.
    if (canvas.width != drawableWidth || canvas.height != drawableHeight) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    return canvas;
}

void Viewport::apply() const {
    // The viewport only maps coordinates and does not limit clears; the matching scissor box does.
    glViewport(x, y, width, height);
    glScissor(x, y, width, height);
    glEnable(GL_SCISSOR_TEST);
}

}  // namespace sdl
