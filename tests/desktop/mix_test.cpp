// The game's mix, heard through OpenAL's loopback device on the shipped assets: a battle with its
// music and every sound of the battle's registry at once stays below -1 dBFS, each named sound is
// heard when it is requested, and the volume settings scale the sound effects and the music.
#include <gtest/gtest.h>

#ifdef SD_HAS_DESKTOP
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "backend/openal/openal_audio.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "platform/systems/audio.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "presentation/game_audio.h"
#include "presentation/sound_manager.h"
#include "support/temp_dir.h"
#include "support/shipped.h"

namespace {

constexpr int kRate = 44100;
constexpr double kFullScale = 32767;
const double kMinusOneDbfs = kFullScale * std::pow(10.0, -1.0 / 20.0);

using testsupport::shippedAssets;

class Mix : public ::testing::Test {
protected:
    void SetUp() override {
        world = testsupport::makeWorld(shippedAssets());
        ASSERT_TRUE(device.openLoopback(shippedAssets(), kRate)) << "this OpenAL has no ALC_SOFT_loopback";
        world->system<engine::AudioSystem>().setDevice(&device);
    }
    void TearDown() override {
        world->system<engine::AudioSystem>().setDevice(nullptr);
        world.reset();
        device.close();
    }
    /// The title (where the game's audio starts), then the battle against the first enemy, with
    /// the enemy's own attacks held off so that the test makes every sound itself.
    void openBattle() {
        ASSERT_TRUE(world->loadSceneNow("Title"));
        frames(5);
        ASSERT_TRUE(GameAudio::instance) << "the title holds the game's audio";
        ASSERT_TRUE(world->loadSceneNow("Match"));
        world->step();
        GameManager::instance->enemy->minDeleyAttack = GameManager::instance->enemy->maxDeleyAttack = 1e6f;
        frames(150);  // past the crossfade into the battle's music
    }
    /// Steps `n` frames, mixing each frame's share of output; returns the loudest sample.
    double frames(int n) {
        double peak = 0;
        std::vector<int16_t> buffer(2 * (kRate / 60));
        for (int i = 0; i < n; ++i) {
            world->step();
            device.update();
            device.renderLoopback(buffer.data(), kRate / 60);
            for (int16_t s : buffer) peak = std::max(peak, std::abs(static_cast<double>(s)));
            double sum = 0;
            for (int16_t s : buffer) sum += static_cast<double>(s) * s;
            rms.push_back(std::sqrt(sum / static_cast<double>(buffer.size())));
        }
        return peak;
    }
    /// The loudest frame level over the last `n` frames.
    double loudest(int n) const {
        double m = 0;
        for (size_t i = rms.size() > static_cast<size_t>(n) ? rms.size() - n : 0; i < rms.size(); ++i) m = std::max(m, rms[i]);
        return m;
    }
    void requestEverySound() {
        for (const auto& entry : SoundManager::instance->sound_List) SoundManager::instance->PlayingSound(entry.soundName, 1.0f);
    }

    std::unique_ptr<engine::World> world;
    sdl::OpenAlAudio device;
    std::vector<double> rms;  // level of each mixed frame
};

TEST_F(Mix, ABattleWithItsMusicAndEverySoundAtOnceStaysBelowMinusOneDbfs) {
    openBattle();
    EXPECT_EQ(GameAudio::instance->playing, "Music Battle");
    EXPECT_GT(loudest(60), 100) << "the battle's music plays";
    double peak = 0;
    // The worst stack: every sound of the registry in one frame, with the menus' interface sound,
    // twice over (the second while the first still rings).
    for (int round = 0; round < 2; ++round) {
        requestEverySound();
        GameAudio::instance->PlayCue("Tap");
        peak = std::max(peak, frames(12));
    }
    // Then the battle itself: the enemy attacks and its blows land.
    GameManager::instance->enemy->minDeleyAttack = 0.5f;
    GameManager::instance->enemy->maxDeleyAttack = 1.0f;
    GameManager::instance->enemy->startRoutine(GameManager::instance->enemy->FindPlayer());
    peak = std::max(peak, frames(60 * 15));
    std::printf("the battle's mix peaks at %.1f dBFS\n", 20 * std::log10(peak / kFullScale));
    EXPECT_LT(peak, kMinusOneDbfs) << "peak " << 20 * std::log10(peak / kFullScale) << " dBFS";
    EXPECT_EQ(engine::Log::instance().count("is not found"), 0);
}

TEST_F(Mix, EveryNamedSoundIsHeardWhenRequested) {
    world->store().setInt(engine::kMusicVolumeKey, 0);  // the music out of the way
    openBattle();
    frames(30);
    ASSERT_LT(loudest(20), 2) << "silence while nothing is requested";
    std::vector<std::string> names;
    for (const auto& entry : SoundManager::instance->sound_List) names.push_back(entry.soundName);
    for (const std::string& name : names) {
        SoundManager::instance->PlayingSound(name, 1.0f);
        frames(8);
        EXPECT_GT(loudest(8), 150) << name << " is heard";  // about -47 dBFS rms over a frame
        frames(150);  // let it ring out
        EXPECT_LT(loudest(10), 2) << name << " has ended";
    }
    for (const char* cue : {"Tap", "Purchase", "Locked"}) {
        GameAudio::instance->PlayCue(cue);
        frames(6);
        EXPECT_GT(loudest(6), 150) << "the interface sound " << cue << " is heard";
        frames(90);
    }
}

TEST_F(Mix, TheVolumeSettingsScaleSoundsAndMusic) {
    struct Case {
        int sound, music;
    } cases[] = {{100, 0}, {50, 0}, {0, 0}, {0, 100}, {0, 50}};
    double fullSound = 0, fullMusic = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sound " << c.sound << ", music " << c.music);
        TearDown();
        SetUp();
        world->store().setInt(engine::kSoundVolumeKey, c.sound);
        world->store().setInt(engine::kMusicVolumeKey, c.music);
        openBattle();
        frames(30);
        const double music = loudest(30);
        SoundManager::instance->PlayingSound("Sword Hit Block", 1.0f);
        frames(4);
        const double withSound = loudest(4);
        if (c.music == 100) fullMusic = music;
        if (c.sound == 100) fullSound = withSound;
        if (c.music == 0) { EXPECT_LT(music, 2); }
        if (c.music == 50) { EXPECT_NEAR(music / fullMusic, 0.5, 0.15); }
        if (c.sound == 0 && c.music == 0) { EXPECT_LT(withSound, 2); }
        if (c.sound == 50) { EXPECT_NEAR(withSound / fullSound, 0.5, 0.1); }
    }
}

}  // namespace
#endif
