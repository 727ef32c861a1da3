// Sound through OpenAL Soft, mixed on demand by a loopback device so the output can be measured:
// distance attenuation with the source's minimum distance as the reference distance, volume,
// stopping, looping, which ear hears a source on the right, and what a paused world still plays.
#include <gtest/gtest.h>

#ifdef SD_HAS_DESKTOP
#include <cmath>
#include <functional>

#include "backend/openal/openal_audio.h"
#include "desktop_fixture.h"
#include "platform/systems/audio.h"

namespace {

constexpr int kRate = 44100;

struct Loudness {
    double left, right;
};

class OpenAl : public ::testing::Test {
protected:
    void SetUp() override {
        // A steady tone, long enough to measure, short enough to end within a test.
        assets.write("audio/tone.json", R"({"duration": 0.5, "waveform": "sine", "frequency": 440, "attack": 0.001, "decay": 0.001})");
        world = desktoptest::makeWorld(assets);
        ASSERT_TRUE(device.openLoopback(assets.path(), kRate)) << "this OpenAL has no ALC_SOFT_loopback";
        world->system<engine::AudioSystem>().setDevice(&device);
        device.setListener({0, 0, 0}, engine::identityRotation());  // at the origin, facing +z
    }
    void TearDown() override {
        world->system<engine::AudioSystem>().setDevice(nullptr);
        world.reset();
        device.close();
    }
    // Root-mean-square level of each ear over the next `seconds` of mixed output.
    Loudness listen(double seconds = 0.1) {
        std::vector<int16_t> buffer(static_cast<size_t>(seconds * kRate) * 2);
        device.renderLoopback(buffer.data(), static_cast<int>(buffer.size() / 2));
        double l = 0, r = 0;
        for (size_t i = 0; i < buffer.size(); i += 2) {
            l += double(buffer[i]) * buffer[i];
            r += double(buffer[i + 1]) * buffer[i + 1];
        }
        double n = static_cast<double>(buffer.size() / 2);
        return {std::sqrt(l / n), std::sqrt(r / n)};
    }
    engine::AudioSource& source(engine::Vec3 at, float minDistance = 1, float volume = 1, bool loop = false) {
        engine::GameObject& o = world->createObject("Speaker");
        o.setPosition(at);
        auto& s = o.addComponent<engine::AudioSource>();
        s.clip = {"tone"};
        s.minDistance = minDistance;
        s.volume = volume;
        s.loop = loop;
        return s;
    }
    // Loudness of one source, played alone until it is stopped.
    double level(engine::Vec3 at, float minDistance, float volume) {
        engine::AudioSource& s = source(at, minDistance, volume);
        s.Play();
        Loudness l = listen();
        s.Stop();
        listen(0.02);  // let the stop take effect
        return (l.left + l.right) / 2;
    }

    desktoptest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    sdl::OpenAlAudio device;
};

TEST_F(OpenAl, InverseDistanceClampedFromTheMinimumDistance) {
    const double reference = level({0, 0, 1}, 1, 1);
    ASSERT_GT(reference, 500) << "the tone is heard";
    struct Case {
        engine::Vec3 at;
        float minDistance, volume;
        double expected;  // relative to the reference
    };
    const Case cases[] = {
        {{0, 0, 8}, 1, 1, 1.0 / 8},      // ref / (ref + (d - ref))
        {{0, 0, 8}, 4, 1, 4.0 / 8},      // a larger minimum distance carries further
        {{0, 0, 0.5f}, 1, 1, 1.0},       // closer than the minimum distance: clamped, no louder
        {{0, 0, 1}, 1, 0.5f, 0.5},       // volume scales the level
    };
    for (const Case& c : cases) {
        double measured = level(c.at, c.minDistance, c.volume) / reference;
        EXPECT_NEAR(measured, c.expected, 0.03 + c.expected * 0.05)
            << "at z=" << c.at.z << " min distance " << c.minDistance << " volume " << c.volume;
    }
}

TEST_F(OpenAl, ASourceOnTheRightIsLouderInTheRightEar) {
    engine::AudioSource& s = source({3, 0, 0});  // world +x is the listener's right
    s.Play();
    Loudness l = listen();
    EXPECT_GT(l.right, l.left * 1.5);

    s.gameObject().setPosition({-3, 0, 0});
    device.update();  // the source follows its object
    listen(0.02);
    l = listen();
    EXPECT_GT(l.left, l.right * 1.5);
}

TEST_F(OpenAl, StopSilencesAndOnlyLoopingSourcesOutlastTheirClip) {
    engine::AudioSource& once = source({0, 0, 1});
    once.Play();
    EXPECT_GT(listen(0.1).left, 500);
    once.Stop();
    listen(0.02);
    EXPECT_LT(listen(0.1).left, 5) << "stopped";

    engine::AudioSource& looping = source({0, 0, 1}, 1, 1, true);
    once.Play();
    looping.Play();
    listen(0.6);  // past the 0.5 s clip
    device.update();
    EXPECT_EQ(device.activeSources(), 1u) << "the ended clip's source is given back";
    Loudness after = listen(0.1);
    EXPECT_GT(after.left, 500) << "the looping source still sounds";
    looping.Stop();
    EXPECT_EQ(device.activeSources(), 0u);
}

TEST_F(OpenAl, ClipsPlayedAtAPointAttenuateLikeSourcesOfMinimumDistanceOne) {
    world->system<engine::AudioSystem>().playClipAtPoint({"tone"}, {0, 0, 1});
    double near = listen().left;
    listen(0.5);
    world->system<engine::AudioSystem>().playClipAtPoint({"tone"}, {0, 0, 4});
    double far = listen().left;
    EXPECT_NEAR(far / near, 0.25, 0.04);
}

TEST_F(OpenAl, AMissingClipIsLoggedOnceAndPlaysNothing) {
    engine::Log::instance().clear();
    device.playAt("nothing_here", {0, 0, 1}, 1, 1);
    device.playAt("nothing_here", {0, 0, 1}, 1, 1);
    EXPECT_EQ(engine::Log::instance().count("nothing_here"), 1);
    EXPECT_LT(listen().left, 5);
}

// While the world is paused, the game's sounds stand still and go on from where they stood on the
// resume, a play at a point and a source alike; an interface sound still plays, and the music
// plays on, quieter.
TEST_F(OpenAl, APausedWorldHoldsTheGamesSoundsPlaysInterfaceSoundsAndLowersTheMusic) {
    engine::AudioSystem& audio = world->system<engine::AudioSystem>();
    engine::GameObject& layer = world->createObject("PauseScreen");
    struct Case {
        const char* name;
        std::function<void()> play;  // a 0.5 s tone
    };
    const Case cases[] = {
        {"a source", [&] { source({0, 0, 1}).Play(); }},
        {"a play at a point", [&] { audio.playClipAtPoint({"tone"}, {0, 0, 1}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.play();
        listen(0.2);
        world->pause(layer);
        world->step();  // the draw phase hands the pause to the device
        listen(0.02);
        EXPECT_LT(listen(0.5).left, 5) << "stands still, however long the pause";
        audio.playInterfaceClip({"tone"}, 1);
        EXPECT_GT(listen(0.1).left, 500) << "the pause screen's own sound plays";
        listen(0.5);
        world->resume();
        world->step();
        EXPECT_GT(listen(0.2).left, 500) << "goes on where it stood";
        listen(0.15);
        EXPECT_LT(listen(0.1).left, 5) << "and ends after the rest of its length";
    }

    engine::AudioSource& music = source({0, 0, 1}, 1, 1, /*loop=*/true);
    music.music = true;
    music.Play();
    const double playing = listen(0.2).left;
    world->pause(layer);
    world->step();
    listen(0.02);
    EXPECT_NEAR(listen(0.2).left / playing, engine::kPausedMusicLevel, 0.05) << "the music plays on, quieter";
    world->resume();
    world->step();
    listen(0.02);
    EXPECT_NEAR(listen(0.2).left / playing, 1.0, 0.05);
}

// Looking for the sound device prints nothing of the sound libraries' own on standard error
// (ALSA and OpenAL Soft print nine lines where no sound card is found): the game's one line says
// it. With or without a device, standard error stays empty.
TEST(OpenAlDevice, LookingForTheDevicePrintsNothingOnStandardError) {
    unsetenv("SD_SOUND_DEBUG");
    unsetenv("ALSOFT_LOGLEVEL");
    desktoptest::TempAssets assets;
    sdl::OpenAlAudio device;
    ::testing::internal::CaptureStderr();
    device.open(assets.path());
    device.close();
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "");
}

}  // namespace
#endif
