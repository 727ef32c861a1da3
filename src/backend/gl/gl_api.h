#pragma once
// The OpenGL API the renderer is written against: OpenGL 3.3 core or OpenGL ES 3.0 through
// libepoxy on the desktop, WebGL 2 (OpenGL ES 3.0) through emscripten's headers in the browser.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
