#pragma once
// The one way the game reads a whole file: every loader names its limit, so that a huge or endless
// file (a 100 MB scene, `--script /dev/zero`) is one clear error instead of all of memory.
#include <cstddef>
#include <string>

namespace engine {

/// Size limits of the files the game reads, in bytes (docs/reliability.md lists them).
namespace file_limits {
constexpr size_t kDataFile = 4u << 20;  ///< JSON: scenes, templates, animation controllers, catalogue, settings, pictures, sound recipes
constexpr size_t kScript = 1u << 20;    ///< scenario scripts
constexpr size_t kSound = 32u << 20;    ///< WAV files
constexpr size_t kPicture = 16u << 20;  ///< PNG files
constexpr size_t kFont = 32u << 20;     ///< the labels' TrueType font
constexpr size_t kModel = 8u << 20;     ///< glTF models (assets/models/*.glb)
}  // namespace file_limits

/// Reads the whole file at `path` into `out`, if it holds at most `limit` bytes. False with
/// `error` set to what is wrong ("cannot be read (…)", "is a folder, not a file", "is larger than
/// the limit of 4 MiB"), phrased to follow the file's path. Pipes and devices are read up to the
/// limit, so an endless one is refused as too large.
bool readFileLimited(const std::string& path, size_t limit, std::string& out, std::string& error);

/// `bytes` as a short text for messages: "4 MiB", "512 KiB", "100 bytes".
std::string byteSize(size_t bytes);

}  // namespace engine
