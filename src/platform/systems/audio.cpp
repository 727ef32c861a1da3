#include "platform/systems/audio.h"

#include <algorithm>
#include <limits>

#include "platform/media/audio_clip.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"

namespace engine {

Json FieldCodec<AudioClip>::write(const AudioClip& c) { return c.name; }

void FieldCodec<AudioClip>::read(const Json& j, AudioClip& out, LoadContext& ctx) {
    if (j.is_null()) {
        out = {};
        return;
    }
    if (!j.is_string()) ctx.fail("expected a sound clip name or null");
    std::string name = j.get<std::string>();
    if (!name.empty()) {
        if (!ctx.assetExists("audio", name)) ctx.fail("no sound clip \"" + name + "\" under audio/");
        // Reading the clip's length now also checks the recipe or wave file, so bad sound data
        // fails the load instead of the first play.
        if (World* world = ctx.world()) {
            try {
                world->system<AudioSystem>().clipLength(name);
            } catch (const LoadError& e) {
                ctx.fail(e.what());
            }
        }
    }
    out.name = std::move(name);
}

// --- AudioSource ------------------------------------------------------------------------------

void AudioSource::Play() {
    World& w = world();
    AudioSystem& audio = w.system<AudioSystem>();
    if (clip.name.empty()) {
        logError("AudioSource on \"" + gameObject().path() + "\" has no clip to play");
        return;
    }
    try {
        length_ = audio.clipLength(clip.name);
    } catch (const LoadError& e) {
        logError(e.what());
        return;
    }
    playing_ = true;
    startedAt_ = w.time().unscaledTime;
    PlayRecord r;
    r.clip = clip.name;
    r.position = gameObject().position();
    r.sourcePath = gameObject().path();
    r.volume = volume;
    r.pitch = pitch;
    r.loop = loop;
    r.time = w.time().time;
    audio.record(std::move(r));
    if (AudioDevice* d = audio.device()) d->startSource(*this);
}

void AudioSource::Stop() {
    if (!playing_) return;
    playing_ = false;
    if (AudioDevice* d = world().system<AudioSystem>().device()) d->stopSource(*this);
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (loop) return true;
    // Pitch speeds playback up or slows it down; a pitch of 0 or less never reaches the end.
    double length = pitch > 0 ? length_ / pitch : std::numeric_limits<double>::infinity();
    return world().time().unscaledTime - startedAt_ < length;
}

void AudioSource::awake() {
    if (!playOnAwake) return;
    // A hidden object makes no sound: its source waits until the object is shown (started).
    if (gameObject().activeInHierarchy()) Play();
    else playWhenShown_ = true;
}

void AudioSource::start() {
    if (playWhenShown_) {
        playWhenShown_ = false;
        Play();
    }
}

void AudioSource::onDestroy() { Stop(); }

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip)
        .field("volume", &AudioSource::volume)
        .field("loop", &AudioSource::loop)
        .field("pitch", &AudioSource::pitch)
        .field("minDistance", &AudioSource::minDistance)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .field("music", &AudioSource::music)
        .op("Play", &AudioSource::Play)
        .op("Stop", &AudioSource::Stop);
}

// --- AudioSystem ------------------------------------------------------------------------------

void AudioSystem::playClipAtPoint(const AudioClip& clip, Vec3 position, float volume) {
    if (clip.name.empty()) {
        logError("playClipAtPoint: no clip to play");
        return;
    }
    PlayRecord r;
    r.clip = clip.name;
    r.atPoint = true;
    r.position = position;
    r.volume = volume;
    r.pitch = pitchScale_;
    r.time = world().time().time;
    record(std::move(r));
    if (device_) device_->playAt(clip.name, position, volume * soundVolume(), pitchScale_);
}

namespace {
float savedVolume(const SettingsStore& store, const char* key) {
    const int v = store.getInt(key, 100);
    return static_cast<float>(v < 0 ? 0 : v > 100 ? 100 : v) / 100.0f;
}
}  // namespace

float AudioSystem::soundVolume() const { return savedVolume(world().store(), kSoundVolumeKey); }
float AudioSystem::musicVolume() const { return savedVolume(world().store(), kMusicVolumeKey); }

void AudioSystem::playInterfaceClip(const AudioClip& clip, float volume) {
    if (clip.name.empty()) return;
    PlayRecord r;
    r.clip = clip.name;
    r.atPoint = true;
    r.besideListener = true;
    r.volume = volume;
    r.time = world().time().time;
    record(std::move(r));
    if (device_) device_->playBesideListener(clip.name, volume * soundVolume());
}

void AudioSystem::sceneLoaded() {
    if (plays_.capacity() < playLimit_) plays_.reserve(playLimit_);
}

void AudioSystem::record(PlayRecord r) {
    if (plays_.capacity() < playLimit_) plays_.reserve(playLimit_);
    if (plays_.size() >= playLimit_) plays_.erase(plays_.begin(), plays_.begin() + static_cast<long>(playLimit_ / 2));
    plays_.push_back(std::move(r));
}

void AudioSystem::setPlayRecordLimit(size_t limit) {
    playLimit_ = std::max<size_t>(2, limit);
    if (plays_.size() > playLimit_) plays_.erase(plays_.begin(), plays_.end() - static_cast<long>(playLimit_));
    plays_.shrink_to_fit();
}

float AudioSystem::clipLength(const std::string& name) {
    auto it = lengths_.find(name);
    if (it != lengths_.end()) return it->second;
    float length = clipAssetDuration(world().assetsDir(), name);
    lengths_.emplace(name, length);
    return length;
}

void AudioSystem::phase(Phase p) {
    if (p != Phase::Draw || !device_) return;
    if (world().paused() != devicePaused_) {
        devicePaused_ = world().paused();
        device_->setPaused(devicePaused_);
    }
    // The settings screen may change the volumes at any time: they reach the device a few times a
    // second (a read of the store is cheap, but not worth doing every frame). A paused world's
    // clock stands still, and its frames run little else: they read the volumes every frame.
    const double now = world().time().unscaledTime;
    if (volumesReadAt_ < 0 || now - volumesReadAt_ >= 0.2 || devicePaused_) {
        volumesReadAt_ = now;
        device_->setVolumes(soundVolume(), musicVolume());
    }
    // The listener found last time is kept while it stays usable, so a frame walks no tree.
    AudioListener* l = listener_.get();
    if (!l || !l->enabled || !l->gameObject().activeInHierarchy()) {
        l = nullptr;
        listeners_.clear();
        world().findAll<AudioListener>(listeners_);
        for (AudioListener* candidate : listeners_)
            if (candidate->enabled && !candidate->gameObject().destroyed()) {
                l = candidate;
                break;
            }
        listener_ = l;
    }
    if (l) device_->setListener(l->gameObject().position(), l->gameObject().rotation());
}

SD_REGISTER_COMPONENT(AudioSource);
SD_REGISTER_COMPONENT(AudioListener);
SD_REGISTER_SYSTEM(AudioSystem);

}  // namespace engine
