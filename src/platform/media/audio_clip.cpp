/*
 * Turns a named sound into 16-bit PCM by one of two routes. A JSON recipe is checked and turned
 * into a SoundRecipe, then its voices are added into one float mix that is scaled, clamped and
 * converted to integers. A wave file is walked chunk by chunk and its samples are copied out as
 * stored. Range checks on recipe values happen while parsing, so the rendering code divides and
 * takes ratios without repeating them. The two lookups by clip name at the end prefer the recipe
 * when both files exist.
 */
#include "platform/media/audio_clip.h"

#include "platform/base/read_file.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/scene/describe.h"

namespace engine {

namespace {

// A clip longer than this is a typo in a recipe, not a sound effect; refusing it keeps a bad
// number from allocating gigabytes.
constexpr float kMaxRecipeSeconds = 60;

// Being noreturn, this can end a function that has a return type, as parseWav and readJsonFile do.
[[noreturn]] void fail(const std::string& file, const std::string& message) { throw LoadError(file + ": " + message); }

// Callers test that the key exists first, because `at` throws the JSON library's own exception for
// an absent key, not a LoadError. `where` is a prefix such as "layers[2]: ", or empty for a
// recipe's top level.
float number(const Json& j, const char* key, const std::string& where, const std::string& file) {
    const Json& v = j.at(key);
    if (!v.is_number()) fail(file, where + "\"" + key + "\" must be a number");
    return v.get<float>();
}

void requireNonNegative(float v, const char* key, const std::string& where, const std::string& file) {
    // Written as a negated comparison so that NaN is refused too; `v < 0` would let it through.
    if (!(v >= 0)) fail(file, where + "\"" + key + "\" must not be negative");
}

bool isLayerKey(const std::string& k) {
    // This list has to cover the keys parseLayer reads: one that is handled there but absent here
    // is refused as unknown.
    static const char* keys[] = {"waveform", "frequency", "sweepTo", "delay", "duration", "attack", "decay", "volume", "seed", "notes"};
    for (const char* x : keys)
        if (k == x) return true;
    return false;
}

// Reads the layer keys of `j`; `skipRecipeKeys` lets a single-voice recipe share its object
// with the recipe's own "duration" and "volume".
SoundLayer parseLayer(const Json& j, const std::string& where, const std::string& file, bool skipRecipeKeys) {
    SoundLayer l;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        // These keys are left to the recipe, so the layer keeps its defaults: duration -1 (until
        // the clip ends) and volume 1. Reading the volume here as well would apply it twice,
        // turning 0.5 into 0.25.
        if (skipRecipeKeys && (k == "duration" || k == "volume" || k == "layers")) continue;
        if (!isLayerKey(k)) fail(file, where + "unknown key \"" + k + "\"");
    }
    if (!j.contains("waveform")) fail(file, where + "needs a \"waveform\" (sine, square, saw or noise)");
    const Json& w = j["waveform"];
    bool known = false;
    // The index of the matching name is cast to the enum, so the registered names must stay in the
    // enum's order: "saw" is at index 2, which is Waveform::Saw.
    if (w.is_string())
        for (int i = 0; i < EnumNames<Waveform>::count; ++i)
            if (w.get<std::string>() == EnumNames<Waveform>::names[i]) {
                l.waveform = static_cast<Waveform>(i);
                known = true;
            }
    if (!known) fail(file, where + "\"waveform\" must be sine, square, saw or noise");
    if (j.contains("notes")) {
        // A sequence: [start, length, frequency] or [start, length, frequency, volume] per note.
        const Json& notes = j["notes"];
        if (!notes.is_array() || notes.empty()) fail(file, where + "\"notes\" must be a non-empty list");
        // Refused instead of ignored, so a recipe cannot carry a frequency that has no effect.
        if (j.contains("frequency") || j.contains("sweepTo"))
            fail(file, where + "a voice with \"notes\" takes its frequencies from them, not from \"frequency\" or \"sweepTo\"");
        constexpr size_t kMaxNotes = 4096;
        if (notes.size() > kMaxNotes) fail(file, where + "\"notes\" holds more than 4096 notes");
        for (size_t i = 0; i < notes.size(); ++i) {
            const std::string at = where + "notes[" + std::to_string(i) + "]: ";
            const Json& n = notes[i];
            if (!n.is_array() || n.size() < 3 || n.size() > 4)
                fail(file, at + "a note is [start, length, frequency] or [start, length, frequency, volume]");
            for (const Json& v : n)
                if (!v.is_number()) fail(file, at + "a note holds numbers only");
            // The size was checked to be 3 or 4 above, so indexes 0 to 2 exist; a note without a
            // fourth number plays at volume 1.
            SoundNote note{n[0].get<float>(), n[1].get<float>(), n[2].get<float>(), n.size() > 3 ? n[3].get<float>() : 1.0f};
            if (!(note.start >= 0)) fail(file, at + "the start must not be negative");
            if (!(note.length > 0)) fail(file, at + "the length must be above 0");
            // The frequency must not be 0, since renderTone may divide by it.
            if (!(note.frequency > 0)) fail(file, at + "the frequency must be above 0");
            if (!(note.volume >= 0)) fail(file, at + "the volume must not be negative");
            l.notes.push_back(note);
        }
    } else {
        if (!j.contains("frequency")) fail(file, where + "needs a \"frequency\" in Hz (or \"notes\")");
        l.frequency = number(j, "frequency", where, file);
        if (!(l.frequency > 0)) fail(file, where + "\"frequency\" must be above 0");
    }
    // A voice with notes never gets a value here, because the combination was refused above. An
    // absent key leaves 0, which means no sweep, while a given 0 is an error.
    if (j.contains("sweepTo")) {
        l.sweepTo = number(j, "sweepTo", where, file);
        if (!(l.sweepTo > 0)) fail(file, where + "\"sweepTo\" must be above 0");
    }
    if (j.contains("delay")) l.delay = number(j, "delay", where, file);
    requireNonNegative(l.delay, "delay", where, file);
    // When "duration" is absent, the negative default stays and renderSoundRecipe works out the
    // length from the clip.
    if (!skipRecipeKeys && j.contains("duration")) {
        l.duration = number(j, "duration", where, file);
        if (!(l.duration > 0)) fail(file, where + "\"duration\" must be above 0");
    }
    if (j.contains("attack")) l.attack = number(j, "attack", where, file);
    requireNonNegative(l.attack, "attack", where, file);
    if (j.contains("decay")) l.decay = number(j, "decay", where, file);
    requireNonNegative(l.decay, "decay", where, file);
    if (!skipRecipeKeys && j.contains("volume")) l.volume = number(j, "volume", where, file);
    requireNonNegative(l.volume, "volume", where, file);
    if (j.contains("seed")) {
        if (!j["seed"].is_number_unsigned()) fail(file, where + "\"seed\" must be a whole number of 0 or more");
        l.seed = j["seed"].get<uint32_t>();
    }
    return l;
}

// Small deterministic generator for noise layers: the same recipe always renders the same PCM.
uint32_t xorshift(uint32_t& s) {
    // The state must not be 0, since shifts and xors would keep it at 0 forever. From state 1 the
    // steps give 8193, 8193 and 270369, which is both the result and the next state.
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
}

// `phase` counts cycles, not radians, and only its fraction matters. At 2.75 the fraction is 0.75,
// giving about -1 for sine, -1 for square and 0.5 for saw. Noise has no shape of its own here: the
// caller draws the value and passes it in as `held`.
float oscillator(Waveform w, double phase, float held) {
    double frac = phase - std::floor(phase);
    switch (w) {
        case Waveform::Sine: return static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frac));
        case Waveform::Square: return frac < 0.5 ? 1.0f : -1.0f;
        case Waveform::Saw: return static_cast<float>(2.0 * frac - 1.0);
        case Waveform::Noise: return held;
    }
    return 0;
}

// Builds the little-endian value byte by byte, so neither the host's byte order nor the pointer's
// alignment matters: 44 AC 00 00 in hex reads as 44100. The top byte is widened to unsigned before
// the shift, to keep it out of an int's sign bit.
uint32_t readU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t readU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Lowest byte first, the mirror of readU32.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
// Copies exactly four characters, so `tag` must hold at least four; the terminator is not written.
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The extension is appended to the name, not swapped in, so a name that contains a dot keeps all
// of it.
std::string clipPath(std::string_view assetsDir, std::string_view name, const char* ext) {
    return (std::filesystem::path(assetsDir) / "audio" / (std::string(name) + ext)).string();
}

// Both an unreadable file and malformed JSON come out as LoadError with the path in front.
Json readJsonFile(const std::string& path) {
    std::string text, error;
    if (!readFileLimited(path, file_limits::kDataFile, text, error)) fail(path, error);
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        fail(path, std::string("is not valid JSON: ") + e.what());
    }
}

}  // namespace

float ClipData::duration() const {
    // A default ClipData has rate 0 and reports 0 seconds instead of dividing by zero.
    if (sampleRate <= 0 || channels <= 0) return 0;
    // `samples` holds interleaved values, so it is divided by the channels first: 88200 values in
    // stereo are 44100 frames, or 1 second at 44100 Hz.
    return static_cast<float>(samples.size() / static_cast<size_t>(channels)) / static_cast<float>(sampleRate);
}

// Accepts two layouts: a "layers" list with one object per voice, or a single voice written
// straight into the recipe's object. Both end up in `layers`, so the renderer sees one form, with
// at least one layer.
SoundRecipe parseSoundRecipe(const Json& j, const std::string& file) {
    if (!j.is_object()) fail(file, "a sound recipe must be a JSON object");
    SoundRecipe r;
    if (!j.contains("duration")) fail(file, "needs a \"duration\" in seconds");
    r.duration = number(j, "duration", "", file);
    if (!(r.duration > 0) || r.duration > kMaxRecipeSeconds) fail(file, "\"duration\" must be above 0 and at most 60 seconds");
    if (j.contains("volume")) r.volume = number(j, "volume", "", file);
    requireNonNegative(r.volume, "volume", "", file);
    if (j.contains("layers")) {
        // The single-voice route has its unknown keys caught in parseLayer; here the top level
        // never reaches that function and needs its own check.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (it.key() != "duration" && it.key() != "volume" && it.key() != "layers")
                fail(file, "unknown key \"" + it.key() + "\" (a recipe with \"layers\" keeps each voice's keys in its layer)");
        const Json& layers = j["layers"];
        if (!layers.is_array() || layers.empty()) fail(file, "\"layers\" must be a non-empty list");
        for (size_t i = 0; i < layers.size(); ++i) {
            std::string where = "layers[" + std::to_string(i) + "]: ";
            if (!layers[i].is_object()) fail(file, where + "a layer must be a JSON object");
            r.layers.push_back(parseLayer(layers[i], where, file, false));
        }
    } else {
        r.layers.push_back(parseLayer(j, "", file, true));
    }
    return r;
}

namespace {

// Adds one tone of voice `l` to `mix`: `length` seconds from `start`, at `frequency` (gliding to
// `sweepTo` when set), with the voice's envelope, scaled by `volume`.
void renderTone(const SoundLayer& l, double start, double length, float frequency, float sweepTo, float volume,
                int sampleRate, std::vector<float>& mix) {
    const size_t count = mix.size();
    {
        // Start and end are each rounded from absolute time, so notes that touch share one
        // boundary: at 44100 Hz, a note from 0 to 0.1 s stops before sample 4410 and the next
        // begins there.
        size_t first = static_cast<size_t>(std::lround(start * sampleRate));
        // Limited to the mix. A tone that starts past the end gets `first` >= `last`, and the loop
        // does not run.
        size_t last = std::min(count, static_cast<size_t>(std::lround((start + length) * sampleRate)));
        // Phase is summed sample by sample because the frequency may change during a sweep;
        // computing it as frequency times time would distort the glide.
        double phase = 0;
        // xorshift cannot leave state 0, so seed 0 behaves like seed 1. The seed restarts for each
        // tone, so noise notes in one voice repeat the same random values.
        uint32_t seed = l.seed ? l.seed : 1;
        float held = 0;
        // Differs from the first whole phase, 0, so noise draws a value on its first sample.
        long lastDraw = -1;
        double ratio = sweepTo > 0 ? static_cast<double>(sweepTo) / frequency : 1.0;
        for (size_t i = first; i < last; ++i) {
            double t = static_cast<double>(i - first) / sampleRate;
            double progress = t / length;
            // The glide is even in pitch, not in Hz: from 400 to 100 the ratio is 0.25, and
            // halfway the frequency is 400 × 0.25^0.5 = 200.
            double freq = frequency * std::pow(ratio, progress);
            // A new value is drawn when the phase enters another whole cycle and is held until the
            // next: noise at 1000 Hz keeps each value for about 44 samples at 44100 Hz.
            if (l.waveform == Waveform::Noise && static_cast<long>(phase) != lastDraw) {
                lastDraw = static_cast<long>(phase);
                held = static_cast<float>(xorshift(seed) / 4294967295.0 * 2.0 - 1.0);
            }
            double env = 1;
            if (l.attack > 0 && t < l.attack) env = t / l.attack;
            // Multiplies the attack instead of replacing it, so a tone shorter than both ramps
            // still rises and falls without a jump. The max covers a last sample that rounding has
            // placed just after `length`.
            if (l.decay > 0 && t > length - l.decay) env *= std::max(0.0, (length - t) / l.decay);
            // Voices add up without a limit here; clamping waits until the whole mix is complete.
            mix[i] += static_cast<float>(oscillator(l.waveform, phase, held) * env * volume);
            phase += freq / sampleRate;
        }
    }
}

}  // namespace

ClipData renderSoundRecipe(const SoundRecipe& recipe, int sampleRate) {
    if (sampleRate <= 0) throw std::invalid_argument("renderSoundRecipe: sample rate must be positive");
    ClipData out;
    out.sampleRate = sampleRate;
    out.channels = 1;
    size_t count = static_cast<size_t>(std::lround(static_cast<double>(recipe.duration) * sampleRate));
    std::vector<float> mix(count, 0.0f);
    for (const SoundLayer& l : recipe.layers) {
        double start = l.delay;
        // Without its own duration, a layer lasts from its delay to the clip's end. A delay at or
        // past that end gives a length of 0 or less, and the layer is skipped.
        double length = l.duration > 0 ? l.duration : recipe.duration - l.delay;
        if (length <= 0) continue;
        if (l.notes.empty()) {
            renderTone(l, start, length, l.frequency, l.sweepTo, l.volume, sampleRate, mix);
            continue;
        }
        // A sequence: each note inside the voice's span, cut at its end.
        for (const SoundNote& n : l.notes) {
            // In a voice 1 s long, a note at 0.8 with length 0.5 is shortened to 0.2, so its decay
            // still reaches silence at the cut. A note starting after the voice's end gives a
            // negative length and is dropped.
            const double noteLength = std::min<double>(n.length, length - n.start);
            if (noteLength > 0) renderTone(l, start + n.start, noteLength, n.frequency, 0, l.volume * n.volume, sampleRate, mix);
        }
    }
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        // The recipe's gain comes before the clamp, so loud sums can be brought back into range:
        // two voices peaking together at 1 with volume 0.5 give 1, not a clipped 0.5. Without the
        // clamp, larger values would not fit in int16_t.
        float v = std::fmax(-1.0f, std::fmin(1.0f, mix[i] * recipe.volume));
        out.samples[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    }
    return out;
}

// Walks the chunks after the 12-byte header, skips those it does not know, and returns at the
// first "data" chunk; anything after that is not looked at.
ClipData parseWav(const std::vector<uint8_t>& bytes, const std::string& file) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        fail(file, "is not a RIFF/WAVE file");
    ClipData out;
    bool haveFormat = false;
    size_t pos = 12;
    while (pos + 8 <= bytes.size()) {
        const uint8_t* chunk = bytes.data() + pos;
        uint32_t size = readU32(chunk + 4);
        size_t body = pos + 8;
        // Compared with the bytes that remain, not by adding to `body`, so a huge size cannot
        // overflow. The loop condition guarantees `body` is within the file, so the subtraction
        // cannot wrap.
        if (size > bytes.size() - body) fail(file, "chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" runs past the end of the file");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // 16 bytes cover every field read below, the last being the bit depth at offset 14.
            if (size < 16) fail(file, "format chunk is too short");
            const uint8_t* f = bytes.data() + body;
            uint16_t format = readU16(f);
            if (format == 0xFFFE && size >= 26) format = readU16(f + 24);  // extensible: the sub-format's tag
            uint16_t channels = readU16(f + 2);
            uint32_t rate = readU32(f + 4);
            uint16_t bits = readU16(f + 14);
            if (format != 1) fail(file, "is not PCM (format " + std::to_string(format) + "); only 16-bit PCM is supported");
            if (bits != 16) fail(file, "has " + std::to_string(bits) + "-bit samples; only 16-bit PCM is supported");
            if (channels != 1 && channels != 2) fail(file, "has " + std::to_string(channels) + " channels; only mono and stereo are supported");
            if (rate == 0) fail(file, "has a sample rate of 0");
            out.channels = channels;
            out.sampleRate = static_cast<int>(rate);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The channel count from the format chunk is needed to check the frame size, so the
            // order matters.
            if (!haveFormat) fail(file, "has sample data before its format chunk");
            // A stereo frame takes 4 bytes, so 6 bytes of stereo data are refused while 6 bytes of
            // mono are three frames.
            size_t frame = 2 * static_cast<size_t>(out.channels);
            if (size % frame != 0) fail(file, "sample data is not a whole number of sample frames");
            out.samples.resize(size / 2);
            const uint8_t* d = bytes.data() + body;
            for (size_t i = 0; i < out.samples.size(); ++i) out.samples[i] = static_cast<int16_t>(readU16(d + 2 * i));
            return out;
        }
        // A chunk of 5 bytes takes up 6, so the next header is found one byte later than its size
        // says.
        pos = body + size + (size & 1);  // chunks are padded to an even size
    }
    fail(file, haveFormat ? "has no sample data" : "has no format chunk");
}

ClipData loadWav(const std::string& path) {
    std::string text, error;
    if (!readFileLimited(path, file_limits::kSound, text, error)) fail(path, error);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return parseWav(bytes, path);
}

// Writes a 44-byte header followed by the samples. parseWav reads the result back for mono and
// stereo clips with a positive rate.
std::vector<uint8_t> encodeWav(const ClipData& clip) {
    std::vector<uint8_t> out;
    uint32_t dataSize = static_cast<uint32_t>(clip.samples.size() * 2);
    putTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
    putU32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    putU32(out, 16);
    putU16(out, 1);
    putU16(out, static_cast<uint16_t>(clip.channels));
    putU32(out, static_cast<uint32_t>(clip.sampleRate));
    // Bytes per second, followed by bytes per frame: 44100 Hz stereo gives 176400 and 4.
    putU32(out, static_cast<uint32_t>(clip.sampleRate * clip.channels * 2));
    putU16(out, static_cast<uint16_t>(clip.channels * 2));
    putU16(out, 16);
    putTag(out, "data");
    putU32(out, dataSize);
    for (int16_t s : clip.samples) putU16(out, static_cast<uint16_t>(s));
    return out;
}

// `sampleRate` affects recipes only; a wave file keeps its stored rate, so callers must read the
// rate from the returned clip.
ClipData loadClipAsset(std::string_view assetsDir, std::string_view name, int sampleRate) {
    std::string recipe = clipPath(assetsDir, name, ".json");
    if (std::filesystem::exists(recipe)) return renderSoundRecipe(parseSoundRecipe(readJsonFile(recipe), recipe), sampleRate);
    std::string wav = clipPath(assetsDir, name, ".wav");
    if (std::filesystem::exists(wav)) return loadWav(wav);
    throw LoadError("no sound clip \"" + std::string(name) + "\" (neither " + recipe + " nor " + wav + ")");
}

// Must look for files in the same order as loadClipAsset, or the reported length could belong to
// the other file. A recipe is still fully validated, and a wave file is fully read and decoded.
float clipAssetDuration(std::string_view assetsDir, std::string_view name) {
    std::string recipe = clipPath(assetsDir, name, ".json");
    if (std::filesystem::exists(recipe)) return parseSoundRecipe(readJsonFile(recipe), recipe).duration;
    std::string wav = clipPath(assetsDir, name, ".wav");
    if (std::filesystem::exists(wav)) return loadWav(wav).duration();
    throw LoadError("no sound clip \"" + std::string(name) + "\" (neither " + recipe + " nor " + wav + ")");
}

}  // namespace engine
