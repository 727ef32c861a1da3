#pragma once
// Sound clip data: synthesis recipes (assets/audio/NAME.json, see docs/content-format.md,
// "Sound recipes") rendered to 16-bit PCM, and 16-bit PCM wave files (assets/audio/NAME.wav).
// Bad data throws LoadError naming the file and what is wrong.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/registry.h"

namespace engine {

enum class Waveform { Sine, Square, Saw, Noise };

/// One note of a voice that plays a sequence: times in seconds from the voice's start.
struct SoundNote {
    float start = 0;
    float length = 0;
    float frequency = 440;
    float volume = 1;
};

/// One voice of a recipe; times in seconds, from the start of the clip. A voice with notes plays
/// each note with its waveform and envelope (attack and decay per note) instead of one tone.
struct SoundLayer {
    Waveform waveform = Waveform::Sine;
    float frequency = 440;    // Hz; for noise, the rate at which a new random value is drawn
    float sweepTo = 0;        // Hz at the layer's end (exponential glide); 0: no sweep
    float delay = 0;          // start within the clip
    float duration = -1;      // < 0: until the clip ends
    float attack = 0.005f;    // linear rise from silence
    float decay = 0.05f;      // linear fall to silence at the layer's end
    float volume = 1;
    uint32_t seed = 1;        // noise sequence
    std::vector<SoundNote> notes;
};

struct SoundRecipe {
    float duration = 0;  // seconds, > 0
    float volume = 1;    // gain applied to the mix
    std::vector<SoundLayer> layers;
};

/// Decoded or rendered PCM: interleaved 16-bit samples.
struct ClipData {
    int sampleRate = 0;
    int channels = 1;
    std::vector<int16_t> samples;
    /// Length in seconds.
    float duration() const;
};

/// Reads a recipe; `file` names it in errors. Throws LoadError.
SoundRecipe parseSoundRecipe(const Json& j, const std::string& file);
/// Renders a recipe to mono 16-bit PCM: round(duration × sampleRate) samples.
ClipData renderSoundRecipe(const SoundRecipe& recipe, int sampleRate);
/// Parses a RIFF/WAVE file image (PCM, 16-bit, mono or stereo). Throws LoadError naming `file`.
ClipData parseWav(const std::vector<uint8_t>& bytes, const std::string& file);
/// Reads and parses a wave file. Throws LoadError.
ClipData loadWav(const std::string& path);
/// Serialises PCM as a wave file image (for tests and tools).
std::vector<uint8_t> encodeWav(const ClipData& clip);

/// Loads the clip NAME under `assetsDir`/audio/: NAME.json (rendered at `sampleRate`) or
/// NAME.wav (as stored). Throws LoadError when neither exists or the file is bad.
ClipData loadClipAsset(std::string_view assetsDir, std::string_view name, int sampleRate);
/// The clip's length in seconds without rendering it (a recipe's duration, a wave file's size).
/// Throws LoadError like loadClipAsset.
float clipAssetDuration(std::string_view assetsDir, std::string_view name);

}  // namespace engine

SD_ENUM_NAMES(engine::Waveform, "sine", "square", "saw", "noise");
