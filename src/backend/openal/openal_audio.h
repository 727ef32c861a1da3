#pragma once
// Sound through OpenAL Soft: clips (recipes rendered to PCM, or wave files) are loaded into
// buffers on first use; one-shot plays at a point use a small pool of sources; every playing
// AudioSource has its own source that follows its object. Distances attenuate with OpenAL's
// inverse-distance-clamped model, the source's minimum distance being the reference distance.
// World space has +z forward; OpenAL looks down -z, so z is mirrored on the way in.
#include <AL/al.h>
#include <AL/alc.h>

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/systems/audio.h"
#include "platform/scene/component.h"

namespace sdl {

class OpenAlAudio : public engine::AudioDevice {
public:
    static constexpr int kSampleRate = 44100;

    OpenAlAudio() = default;
    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    /// Opens the default sound device. With none, logs one line and returns false: the game
    /// then runs silent.
    bool open(const std::string& assetsDir);
    /// Opens a loopback device that mixes only when asked (renderLoopback), for exact tests.
    /// False when the OpenAL library lacks ALC_SOFT_loopback.
    bool openLoopback(const std::string& assetsDir, int sampleRate);
    bool isOpen() const { return context_ != nullptr; }
    /// Mixes `frames` stereo frames of 16-bit samples into `out` (2 × frames values).
    void renderLoopback(int16_t* out, int frames);
    void close();

    /// Once a frame: moves every playing source to its object and applies its volume, pitch and
    /// loop; sources whose object is gone are stopped.
    void update();

    void playAt(const std::string& clip, engine::Vec3 position, float volume, float pitch) override;
    void startSource(const engine::AudioSource& s) override;
    void stopSource(const engine::AudioSource& s) override;
    void setListener(engine::Vec3 position, engine::Quat rotation) override;
    void setVolumes(float sound, float music) override;
    void playBesideListener(const std::string& clip, float volume) override;
    void setPaused(bool paused) override;

    /// Sources currently attached to AudioSource components (for tests).
    size_t activeSources() const { return playing_.size(); }

private:
    struct Playing {
        engine::Ref<engine::AudioSource> owner;
        const engine::AudioSource* key;  // identity, also after the owner's object is gone
        ALuint source;
    };
    bool setUp(const std::string& assetsDir);
    ALuint oneShot(bool interface);
    ALuint buffer(const std::string& clip);
    ALuint takeSource();
    void applySource(ALuint source, const engine::AudioSource& s);

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    std::string assetsDir_;
    std::unordered_map<std::string, ALuint> buffers_;  // 0: the clip failed to load (logged once)
    std::array<ALuint, 16> oneShots_{};
    std::array<bool, 16> oneShotIsInterface_{};  // the one-shot plays an interface sound
    size_t nextOneShot_ = 0;
    bool paused_ = false;
    std::vector<ALuint> held_;  // the game's sources paused with the world, resumed with it
    std::vector<Playing> playing_;
    std::vector<ALuint> spare_;
    float soundGain_ = 1, musicGain_ = 1;  // sources of stopped AudioSources, for reuse
};

}  // namespace sdl
