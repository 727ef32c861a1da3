// The stb libraries' implementations. Debian's libstb keeps them in its shared library, which
// the desktop build links; the browser build compiles them here, from the same headers.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
