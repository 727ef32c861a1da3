#pragma once
// Reading back what was drawn and writing it as a PNG file.
#include <cstdint>
#include <string>
#include <vector>

namespace sdl {

/// The bound framebuffer's pixels as RGBA rows from the top (GL's rows run bottom-up).
void readFramebuffer(int width, int height, std::vector<uint8_t>& rgba);
/// Writes RGBA rows from the top as an opaque RGB PNG. False with the reason on failure.
bool writePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace sdl
