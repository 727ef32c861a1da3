// Sound clips (recipes and wave files) and the recorded audio model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media_fixture.h"
#include "platform/systems/audio.h"
#include "platform/media/audio_clip.h"
#include "platform/scene/describe.h"
#include "platform/store/settings_store.h"

using engine::AudioSource;
using engine::AudioSystem;
using engine::ClipData;
using engine::Json;
using engine::LoadError;
using engine::Vec3;

namespace {

// A tone and a long loop as clip assets of a fixture world.
constexpr const char* kBeep = R"({"duration": 0.5, "waveform": "sine", "frequency": 440})";

// Follows sound from its data to the output device. Recipes are rendered and judged by measuring
// their samples, wave files are encoded, damaged and parsed, and the audio system is run in a
// small world. There this device takes the place of real output: it keeps most calls as strings in
// order, so a test can compare a whole sequence, while volumes and the listener position just
// overwrite the last value. Sources and scenes are driven by stepping the world, and their effects
// are read both from the system's play records and from the device.
struct FakeDevice : engine::AudioDevice {
    std::vector<std::string> calls;
    Vec3 listener{0, 0, 0};
    // The volumes start at -1, a value no check expects, so a volume that was never reported
    // cannot pass for a real one.
    float pitch = 1, soundVolume = -1, musicVolume = -1;
    void playAt(const std::string& clip, Vec3, float volume, float p) override {
        // Three characters keep one decimal without rounding: 0.7 prints as "0.700000" and is
        // stored as "0.7", while 0.25 would be stored as "0.2".
        calls.push_back("playAt " + clip + " " + std::to_string(volume).substr(0, 3));
        pitch = p;
    }
    void playBesideListener(const std::string& clip, float volume) override {
        calls.push_back("beside " + clip + " " + std::to_string(volume).substr(0, 3));
    }
    // Kept out of `calls`, so the exact sequence comparisons do not depend on how often volumes
    // are reported.
    void setVolumes(float sound, float music) override {
        soundVolume = sound;
        musicVolume = music;
    }
    void startSource(const AudioSource& s) override { calls.push_back("start " + s.gameObject().name()); }
    void stopSource(const AudioSource& s) override { calls.push_back("stop " + s.gameObject().name()); }
    void setListener(Vec3 position, engine::Quat) override { listener = position; }
    void setPaused(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
};

// Largest absolute sample as a share of 32767; an empty clip gives 0. A sample of -32768 gives
// slightly more than 1, so a check for at most 1.0 rejects it as well.
double peak(const ClipData& c) {
    int m = 0;
    for (int16_t s : c.samples) m = std::max(m, std::abs(static_cast<int>(s)));
    return m / 32767.0;
}

// Root mean square of the samples in [from, to), as a share of full scale. `to` must be greater
// than `from`, since their difference is the divisor. The bounds are sample indexes, so in a mono
// clip they are seconds times the sample rate.
double rms(const ClipData& c, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(c.samples[i]) * c.samples[i];
    return std::sqrt(sum / static_cast<double>(to - from)) / 32767.0;
}

// --- recipes -------------------------------------------------------------------------------------

TEST(SoundRecipe, EveryWaveformRendersSoundOfTheRecipesLength) {
    for (const char* waveform : {"sine", "square", "saw", "noise"}) {
        Json j = {{"duration", 0.25}, {"waveform", waveform}, {"frequency", 300}, {"sweepTo", 900}};
        ClipData c = engine::renderSoundRecipe(engine::parseSoundRecipe(j, "t.json"), 22050);
        EXPECT_EQ(c.channels, 1) << waveform;
        EXPECT_EQ(c.sampleRate, 22050) << waveform;
        EXPECT_EQ(c.samples.size(), 5513u) << waveform;  // round(0.25 × 22050)
        EXPECT_NEAR(c.duration(), 0.25f, 1e-3f) << waveform;
        EXPECT_GT(rms(c, 0, c.samples.size()), 0.1) << waveform;
        EXPECT_LE(peak(c), 1.0) << waveform;
        // The default envelope fades in from and out to silence, so a clip never clicks.
        EXPECT_LT(std::abs(c.samples.front()), 200) << waveform;
        // 200 is about 0.6 % of full scale.
        EXPECT_LT(std::abs(c.samples.back()), 200) << waveform;
    }
}

TEST(SoundRecipe, LayersMixAtTheirDelaysAndRenderingRepeatsExactly) {
    Json j = Json::parse(R"({"duration": 0.4, "volume": 0.5, "layers": [
        {"waveform": "noise", "frequency": 4000, "duration": 0.1, "volume": 0.8, "seed": 7},
        {"waveform": "square", "frequency": 220, "delay": 0.2, "attack": 0, "decay": 0}]})");
    engine::SoundRecipe r = engine::parseSoundRecipe(j, "t.json");
    ASSERT_EQ(r.layers.size(), 2u);
    // At 10000 Hz the noise fills samples 0 to 1000. The square starts at 0.2 s and, having no
    // duration of its own, runs to the recipe's end, so it fills 2000 to 4000.
    ClipData a = engine::renderSoundRecipe(r, 10000);
    ASSERT_EQ(a.samples.size(), 4000u);
    EXPECT_GT(rms(a, 0, 1000), 0.05);                // the noise burst
    // Starts 100 samples after the burst's nominal end and must be exactly zero, not merely quiet.
    EXPECT_EQ(rms(a, 1100, 2000), 0.0);              // the gap between the layers is silent
    // With attack and decay at 0 no envelope shapes the square, so its RMS equals its amplitude.
    EXPECT_NEAR(rms(a, 2000, 4000), 0.5, 0.01);      // a full-scale square at the mix volume 0.5
    // Noise is part of this mix, so equal samples show that it comes from the seed and not from
    // state left by the first rendering.
    EXPECT_EQ(a.samples, engine::renderSoundRecipe(r, 10000).samples);
}

TEST(SoundRecipe, AVoiceWithNotesPlaysEachNoteAtItsTimeAndPitchCutAtTheVoicesEnd) {
    // Two notes of a square voice starting 0.1 s in: 0.1..0.2 at 100 Hz, full; 0.3..0.5 at
    // 250 Hz, half as loud and cut at the voice's end (0.1 + 0.35 = 0.45).
    Json j = Json::parse(R"({"duration": 0.6, "layers": [
        {"waveform": "square", "delay": 0.1, "duration": 0.35, "attack": 0, "decay": 0,
         "notes": [[0, 0.1, 100], [0.2, 0.2, 250, 0.5]]}]})");
    engine::SoundRecipe r = engine::parseSoundRecipe(j, "t.json");
    ASSERT_EQ(r.layers[0].notes.size(), 2u);
    ClipData c = engine::renderSoundRecipe(r, 10000);
    EXPECT_EQ(rms(c, 0, 1000), 0.0) << "before the voice";
    EXPECT_NEAR(rms(c, 1000, 2000), 1.0, 0.01) << "the first note";
    EXPECT_EQ(rms(c, 2000, 3000), 0.0) << "the rest between the notes";
    EXPECT_NEAR(rms(c, 3000, 4500), 0.5, 0.01) << "the second note, at its volume";
    EXPECT_EQ(rms(c, 4500, 6000), 0.0) << "cut where the voice ends";
    // The pitch: zero crossings in 0.1 s of each note (two per period).
    auto crossings = [&](size_t from, size_t to) {
        // Counts sign changes between neighbouring samples, with zero taken as non-negative, so
        // silence adds nothing.
        int n = 0;
        for (size_t i = from + 1; i < to; ++i) n += (c.samples[i - 1] < 0) != (c.samples[i] < 0);
        return n;
    };
    // 100 Hz for 0.1 s is 10 periods, or 20 half periods. The window's own edges are not counted,
    // so 19 changes may be seen, hence the tolerance of 1. At 250 Hz the same length gives 25
    // periods and about 50 changes.
    EXPECT_NEAR(crossings(1000, 2000), 20, 1);
    EXPECT_NEAR(crossings(3000, 4000), 50, 1);
}

TEST(SoundRecipe, BadRecipesAreRefusedWithTheFileAndTheReason) {
    struct Case {
        const char* json;
        const char* message;
    };
    // The messages are fragments and may stand anywhere in the error text. Positions in them count
    // from zero: a good first note followed by one starting at -1 is reported as notes[1].
    const Case cases[] = {
        {R"({"waveform": "sine", "frequency": 440})", "needs a \"duration\""},
        {R"({"duration": 0, "waveform": "sine", "frequency": 440})", "\"duration\" must be above 0"},
        {R"({"duration": 1000, "waveform": "sine", "frequency": 440})", "at most 60 seconds"},
        {R"({"duration": 1, "waveform": "triangle", "frequency": 440})", "\"waveform\" must be sine, square, saw or noise"},
        {R"({"duration": 1, "waveform": "sine"})", "needs a \"frequency\""},
        {R"({"duration": 1, "waveform": "sine", "frequency": -5})", "\"frequency\" must be above 0"},
        {R"({"duration": 1, "waveform": "sine", "frequency": 440, "attack": -1})", "\"attack\" must not be negative"},
        {R"({"duration": 1, "waveform": "sine", "frequency": "high"})", "\"frequency\" must be a number"},
        {R"({"duration": 1, "waveform": "sine", "frequency": 440, "pitch": 2})", "unknown key \"pitch\""},
        {R"({"duration": 1, "layers": []})", "\"layers\" must be a non-empty list"},
        {R"({"duration": 1, "waveform": "sine", "layers": [{"waveform": "sine", "frequency": 1}]})", "unknown key \"waveform\""},
        {R"({"duration": 1, "layers": [{"waveform": "saw", "frequency": 1, "sweepTo": 0}]})", "layers[0]: \"sweepTo\" must be above 0"},
        {R"([1, 2])", "must be a JSON object"},
        {R"({"duration": 1, "waveform": "sine", "notes": []})", "\"notes\" must be a non-empty list"},
        {R"({"duration": 1, "waveform": "sine", "frequency": 440, "notes": [[0, 1, 440]]})", "takes its frequencies from them"},
        {R"({"duration": 1, "waveform": "sine", "notes": [[0, 1]]})", "notes[0]: a note is [start, length, frequency]"},
        {R"({"duration": 1, "waveform": "sine", "notes": [[0, 1, 440], [-1, 1, 440]]})", "notes[1]: the start must not be negative"},
        {R"({"duration": 1, "waveform": "sine", "notes": [[0, 0, 440]]})", "notes[0]: the length must be above 0"},
        {R"({"duration": 1, "waveform": "sine", "notes": [[0, 1, 0]]})", "notes[0]: the frequency must be above 0"},
        {R"({"duration": 1, "waveform": "sine", "notes": [[0, 1, "A4"]]})", "notes[0]: a note holds numbers only"},
    };
    for (const Case& c : cases) {
        try {
            engine::parseSoundRecipe(Json::parse(c.json), "audio/Bad.json");
            // Reached only when the parser returned without throwing. The failure is not fatal, so
            // the remaining cases still run.
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const LoadError& e) {
            std::string m = e.what();
            // Searching backwards from position 0 can match only at the very start, so this
            // requires the file name to come first.
            EXPECT_EQ(m.rfind("audio/Bad.json: ", 0), 0u) << m;
            EXPECT_NE(m.find(c.message), std::string::npos) << m;
        }
    }
}

TEST(SoundRecipe, ShippedClipsRenderAndAreAudible) {
    // The shipped assets are found through this environment variable; a fatal check is needed
    // because the pointer is used as a path below.
    const char* dir = std::getenv("SD_ASSETS_DIR");
    ASSERT_NE(dir, nullptr);
    for (const char* name : {"Sword Swing 1", "Sword Swing 2", "Sword Swing 3", "Sword Hit Body", "Sword Hit Block", "Title Sound",
                             "Parry Clash", "Guard Spark", "Dodge Whoosh", "Stun Stars", "Bullet Time", "UI Tap", "UI Purchase",
                             "UI Locked", "Music Menu", "Music Battle"}) {
        ClipData c = engine::loadClipAsset(dir, name, 44100);
        EXPECT_GT(c.duration(), 0.05f) << name;
        EXPECT_GT(peak(c), 0.2) << name;
        // The duration can be asked for by name without handling samples; it must agree with the
        // rendered length to within a millisecond.
        EXPECT_NEAR(engine::clipAssetDuration(dir, name), c.duration(), 1e-3f) << name;
    }
}

// --- wave files ------------------------------------------------------------------------------

TEST(WaveFile, PcmRoundTripsAndFixtureLoads) {
    for (int channels : {1, 2}) {
        ClipData c;
        c.sampleRate = 8000;
        c.channels = channels;
        // A ramp from -15000 upwards covers both signs and changes both bytes of a sample, so a
        // mistake in sign or byte order would break the comparison.
        for (int i = 0; i < 100 * channels; ++i) c.samples.push_back(static_cast<int16_t>(i * 300 - 15000));
        ClipData back = engine::parseWav(engine::encodeWav(c), "x.wav");
        EXPECT_EQ(back.channels, channels);
        EXPECT_EQ(back.sampleRate, 8000);
        EXPECT_EQ(back.samples, c.samples);
        // Duration counts frames, not samples: the stereo clip holds 200 samples but lasts as long
        // as the mono one, 100 / 8000 = 0.0125 s.
        EXPECT_FLOAT_EQ(back.duration(), 100.0f / 8000);
    }
    ClipData tone = engine::loadWav(std::string(SD_TEST_DATA_DIR) + "/fixtures/tone_mono.wav");
    EXPECT_EQ(tone.samples.size(), 400u);
    EXPECT_GT(peak(tone), 0.3);
}

TEST(WaveFile, BadFilesAreRefusedClearly) {
    ClipData c;
    c.sampleRate = 8000;
    c.samples.assign(64, 1000);
    const std::vector<uint8_t> good = engine::encodeWav(c);
    // Returns a copy of the good file with some bytes overwritten in place. The length does not
    // change, so `at` plus the patch size must stay within the file.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, bytes.data(), bytes.size());
        return b;
    };
    // The canonical layout: "fmt " body at 20 (format 20, channels 22, bits 34); "data" size at 40.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Sizes are little-endian, so {0, 1, 0, 0} claims 256 bytes where 64 samples give 128. For
    // half a frame, two channels need 4 bytes a frame and 126 is not a multiple of 4; dropping two
    // bytes keeps the claimed size equal to what is there, so the frame check is what refuses it.
    // Cutting at 36 ends the file right after the format body. Renaming the chunk at 12 makes a
    // data chunk come first.
    const Case cases[] = {
        {"not RIFF", patched(0, {'R', 'I', 'F', 'X'}), "is not a RIFF/WAVE file"},
        {"too short", std::vector<uint8_t>(good.begin(), good.begin() + 8), "is not a RIFF/WAVE file"},
        {"float samples", patched(20, {3, 0}), "is not PCM (format 3)"},
        {"8-bit samples", patched(34, {8, 0}), "8-bit samples"},
        {"three channels", patched(22, {3, 0}), "3 channels"},
        {"data past the end", patched(40, {0, 1, 0, 0}), "runs past the end of the file"},
        {"half a frame", [&] { auto b = patched(22, {2, 0}); b[40] = 126; b.pop_back(); b.pop_back(); return b; }(), "whole number of sample frames"},
        {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36), "has no sample data"},
        {"data before format", patched(12, {'d', 'a', 't', 'a'}), "before its format chunk"},
    };
    for (const Case& k : cases) {
        try {
            engine::parseWav(k.bytes, "audio/Bad.wav");
            ADD_FAILURE() << "accepted: " << k.name;
        } catch (const LoadError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find("audio/Bad.wav"), std::string::npos) << k.name << ": " << m;
            EXPECT_NE(m.find(k.message), std::string::npos) << k.name << ": " << m;
        }
    }
    // Loading from disk reports a damaged file and an absent one with the same exception type as
    // the parser.
    EXPECT_THROW(engine::loadWav(std::string(SD_TEST_DATA_DIR) + "/fixtures/truncated.wav"), LoadError);
    EXPECT_THROW(engine::loadWav(std::string(SD_TEST_DATA_DIR) + "/fixtures/missing.wav"), LoadError);
}

// --- the recorded model ----------------------------------------------------------------------------

struct AudioScene : mediatest::Fixture {
    FakeDevice device;
    AudioScene() {
        // The clip file has to exist before a test plays it or loads a scene that names it.
        assets.write("audio/Beep.json", kBeep);
        world->system<AudioSystem>().setDevice(&device);
    }
    // Members of a derived struct are destroyed before those of its base, so the world outlives
    // `device`. Without this call, a source still playing at teardown could be stopped through a
    // dead object.
    ~AudioScene() { world->system<AudioSystem>().setDevice(nullptr); }  // the device goes first
    // Creates a silent source under a parent placed at (1, 2, 3). The offset is on the parent, so
    // a recorded position of (1, 2, 3) shows that world and not local coordinates are used. Volume
    // and pitch differ from 1 so that records can be seen to copy them.
    AudioSource& source(const std::string& name, bool loop) {
        engine::GameObject& parent = world->createObject("Speaker");
        parent.localPosition = {1, 2, 3};
        engine::GameObject& o = world->createObject(name, &parent);
        AudioSource& s = o.addComponent<AudioSource>();
        s.clip = {"Beep"};
        s.loop = loop;
        s.volume = 0.25f;
        s.pitch = 1.5f;
        return s;
    }
    // Steps 60 frames for each second. Rounding keeps a product that lands just under a whole
    // number from losing a frame.
    void seconds(double s) {
        for (int i = 0; i < static_cast<int>(std::lround(s * 60)); ++i) world->step();
    }
};

TEST(AudioModel, PlayAtAPointIsRecordedAndPassedToTheDevice) {
    AudioScene s;
    // Moves the clock off zero, so the recorded time can be told from an unset one.
    s.seconds(0.5);
    auto& audio = s.world->system<AudioSystem>();
    audio.playClipAtPoint({"Beep"}, {4, 5, 6}, 0.7f);
    ASSERT_EQ(audio.plays().size(), 1u);
    const engine::PlayRecord& r = audio.plays()[0];
    EXPECT_EQ(r.clip, "Beep");
    EXPECT_TRUE(r.atPoint);
    EXPECT_EQ(r.position, Vec3(4, 5, 6));
    EXPECT_FLOAT_EQ(r.volume, 0.7f);
    EXPECT_NEAR(r.time, 0.5, 1e-6);
    EXPECT_EQ(s.device.calls, std::vector<std::string>{"playAt Beep 0.7"});
}

// The device hears of a pause once at each edge, and a volume changed while paused (on the pause
// screen's settings) reaches it in the paused frames, whose clock stands still.
TEST(AudioModel, ThePauseReachesTheDeviceOnceEachWayAndSoDoVolumesChangedMeanwhile) {
    AudioScene s;
    s.seconds(0.5);
    s.world->pause(s.world->createObject("PauseScreen"));
    s.seconds(0.5);
    // Thirty paused frames still give a single entry, since only the change of state is passed on.
    EXPECT_EQ(s.device.calls, std::vector<std::string>{"pause"});
    // The setting is stored in whole percent: 40 reaches the device as 0.4.
    s.world->store().setInt(engine::kMusicVolumeKey, 40);
    s.world->step();
    EXPECT_FLOAT_EQ(s.device.musicVolume, 0.4f);
    s.world->resume();
    s.seconds(0.5);
    EXPECT_EQ(s.device.calls, (std::vector<std::string>{"pause", "resume"}));
}

// Play records are a bounded window: a long run keeps the latest plays, in order.
TEST(AudioModel, PlayRecordsKeepTheLatestWithinTheirLimit) {
    AudioScene s;
    auto& audio = s.world->system<AudioSystem>();
    audio.setPlayRecordLimit(4);
    for (int i = 0; i < 11; ++i) audio.playClipAtPoint({"Beep"}, {static_cast<float>(i), 0, 0}, 1);
    ASSERT_LE(audio.plays().size(), 4u);
    // The window may hold fewer records than the limit, so old ones can be dropped in groups; the
    // checks accept 2 to 4.
    ASSERT_GE(audio.plays().size(), 2u);
    // Play number i was placed at x = i, so x identifies it. With 4 records left of 11, they must
    // be 7, 8, 9 and 10, oldest first.
    for (size_t i = 0; i < audio.plays().size(); ++i)
        EXPECT_EQ(audio.plays()[i].position.x, static_cast<float>(11 - audio.plays().size() + i)) << i;
    EXPECT_EQ(s.device.calls.size(), 11u) << "every play still reaches the device";
}

TEST(AudioModel, ASourceRecordsItsPlayAndEndsAfterItsClipUnlessLooping) {
    AudioScene s;
    AudioSource& once = s.source("Once", false);
    AudioSource& looped = s.source("Looped", true);
    once.Play();
    looped.Play();
    // A reference to the live list, so plays made later in the test show up in it. Both records
    // are there before any frame is stepped.
    auto& plays = s.world->system<AudioSystem>().plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].sourcePath, "Speaker/Once");
    EXPECT_FALSE(plays[0].atPoint);
    EXPECT_EQ(plays[0].position, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(plays[0].volume, 0.25f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 1.5f);
    EXPECT_FALSE(plays[0].loop);
    EXPECT_TRUE(plays[1].loop);
    EXPECT_TRUE(once.isPlaying());
    // The 0.5 s clip at pitch 1.5 lasts 1/3 s.
    s.seconds(0.3);
    // 0.3 s is just short of 1/3 s, and the next 0.1 s passes it.
    EXPECT_TRUE(once.isPlaying());
    s.seconds(0.1);
    EXPECT_FALSE(once.isPlaying());
    s.seconds(2);
    EXPECT_TRUE(looped.isPlaying());
    looped.Stop();
    EXPECT_FALSE(looped.isPlaying());
    // Playing again restarts from the beginning.
    once.Play();
    EXPECT_TRUE(once.isPlaying());
    // A restart adds a record of its own, while the looping source still has just one after
    // repeating many times.
    EXPECT_EQ(plays.size(), 3u);
    // There is no "stop Once": a clip that runs out ends without a call to the device, and only
    // the explicit Stop sends one.
    EXPECT_EQ(s.device.calls, (std::vector<std::string>{"start Once", "start Looped", "stop Looped", "start Once"}));
}

TEST(AudioModel, DestroyingAPlayingSourceStopsItOnTheDevice) {
    AudioScene s;
    // A looping source never runs out, so the "stop" below can come only from its destruction.
    AudioSource& looped = s.source("Looped", true);
    looped.Play();
    s.world->destroy(looped.gameObject());
    s.world->step();
    EXPECT_EQ(s.device.calls, (std::vector<std::string>{"start Looped", "stop Looped"}));
}

TEST(AudioModel, SceneSourcesPlayOnAwakeAndTheListenerReachesTheDevice) {
    AudioScene s;
    s.assets.write("scenes/Title.json", R"({"objects": [
        {"name": "Camera", "position": [0, 3, -8], "components": [{"type": "AudioListener"}]},
        {"name": "CloseUp", "active": false, "position": [1, 1, 1], "components": [{"type": "AudioListener"}]},
        {"name": "Title", "components": [
            {"type": "AudioSource", "clip": "Beep", "volume": 0.5, "loop": true, "pitch": 2, "minDistance": 6, "playOnAwake": true}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": "Beep"}]},
        {"name": "Later", "active": false, "components": [{"type": "AudioSource", "clip": "Beep", "playOnAwake": true}]}]})");
    ASSERT_TRUE(s.world->loadSceneNow("Title"));
    auto& plays = s.world->system<AudioSystem>().plays();
    // Only Title counts: Quiet does not ask to play on awake, and Later does but is hidden. The
    // record exists before the first step, so loading the scene is enough to start it.
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].sourcePath, "Title");
    EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
    EXPECT_FLOAT_EQ(plays[0].pitch, 2);
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FLOAT_EQ(s.world->find("Title")->getComponent<AudioSource>()->minDistance, 6);
    EXPECT_FALSE(s.world->find("Quiet")->getComponent<AudioSource>()->isPlaying());
    s.world->step();
    EXPECT_EQ(s.device.listener, Vec3(0, 3, -8));
    // Moving the camera after a step shows that its position is passed on again and not only when
    // the scene loads.
    s.world->find("Camera")->localPosition = {0, 4, -8};
    s.world->step();
    EXPECT_EQ(s.device.listener, Vec3(0, 4, -8));
    // When the listening camera is hidden, the next active listener takes over.
    s.world->find("Camera")->setActive(false);
    // CloseUp is inactive at this point, so it is looked up with the search that includes hidden
    // objects.
    s.world->findIncludingInactive("CloseUp")->setActive(true);
    s.world->step();
    EXPECT_EQ(s.device.listener, Vec3(1, 1, 1));
    // A hidden source waits until its object is shown.
    EXPECT_EQ(plays.size(), 1u);
    s.world->findIncludingInactive("Later")->setActive(true);
    s.world->step();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[1].sourcePath, "Later");
}

TEST(AudioModel, ClipFieldsNameExistingGoodClips) {
    struct Case {
        const char* clip;
        const char* message;
    };
    // Three ways to fail: no such file, a file that exists but holds a bad recipe, and a field
    // value that is not a name at all.
    const Case cases[] = {
        {"\"Missing\"", "no sound clip \"Missing\" under audio/"},
        {"\"Broken\"", "\"frequency\" must be above 0"},
        {"3", "expected a sound clip name"},
    };
    for (const Case& c : cases) {
        // A new scene for each case clears the log, so the last line read below belongs to this
        // case.
        AudioScene s;
        s.assets.write("audio/Broken.json", R"({"duration": 1, "waveform": "sine", "frequency": 0})");
        // The clip text is spliced in as raw JSON, which is why the names carry their own quotes
        // and 3 arrives as a number.
        s.assets.write("scenes/S.json", std::string(R"({"objects": [{"name": "Box", "components": [{"type": "AudioSource", "clip": )") +
                                            c.clip + "}]}]}");
        // A bad clip makes the load return false and leaves its reason in the log, rather than
        // throwing to the caller.
        EXPECT_FALSE(s.world->loadSceneNow("S")) << c.clip;
        // Fatal, because taking the last line of an empty log would be undefined.
        ASSERT_FALSE(engine::Log::instance().lines().empty());
        const std::string& m = engine::Log::instance().lines().back().text;
        // Together these checks want the message to lead an author to the mistake: scene file,
        // object, field and cause.
        EXPECT_NE(m.find("S.json"), std::string::npos) << m;
        EXPECT_NE(m.find("Box"), std::string::npos) << m;
        EXPECT_NE(m.find("clip"), std::string::npos) << m;
        EXPECT_NE(m.find(c.message), std::string::npos) << m;
    }
}

}  // namespace
