#include "backend/openal/openal_audio.h"

// The loopback extension's declarations; the browser's OpenAL has neither them nor the extension.
#if __has_include(<AL/alext.h>)
#include <AL/alext.h>
#endif

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include <algorithm>
#include <cstdlib>

#include "platform/media/audio_clip.h"
#include "platform/base/log.h"

namespace sdl {

namespace {

engine::Vec3 toAl(engine::Vec3 v) { return {v.x, v.y, -v.z}; }

// OpenAL takes no pitch of 0 or less; such a source barely moves instead.
float alPitch(float pitch) { return std::max(pitch, 0.01f); }

// Without a sound card, opening the device makes ALSA (through OpenAL Soft's ALSA backend) and
// OpenAL Soft print lines of their own on standard error before the game's one "No sound device"
// line. They are kept off the terminal unless SD_SOUND_DEBUG is set: ALSA's error handler is
// replaced by a silent one (in the libasound that OpenAL Soft loads, if there is one), and OpenAL
// Soft's log level is set to none unless ALSOFT_LOGLEVEL already says otherwise.
#if !defined(__EMSCRIPTEN__)
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void quietSoundLibraries() {
#if !defined(__EMSCRIPTEN__)
    static bool done = false;
    if (done) return;
    done = true;
    if (const char* debug = std::getenv("SD_SOUND_DEBUG"); debug && *debug) return;
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // Kept loaded for the run: the handler lives in the library that OpenAL Soft opens too.
    if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&ignoreAlsaError);
    }
#endif
}

}  // namespace

OpenAlAudio::~OpenAlAudio() { close(); }

bool OpenAlAudio::open(const std::string& assetsDir) {
    quietSoundLibraries();
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        engine::log("No sound device: the game runs silent");
        return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        engine::log("No sound device: the game runs silent");
        close();
        return false;
    }
    return setUp(assetsDir);
}

bool OpenAlAudio::openLoopback(const std::string& assetsDir, int sampleRate) {
#ifndef ALC_SOFT_loopback
    (void)assetsDir;
    (void)sampleRate;
    return false;
#else
    quietSoundLibraries();
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto openLoop = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    if (!openLoop) return false;
    device_ = openLoop(nullptr);
    if (!device_) return false;
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                 ALC_FREQUENCY, sampleRate, 0};
    context_ = alcCreateContext(device_, attributes);
    if (!context_ || !alcMakeContextCurrent(context_)) {
        close();
        return false;
    }
    loopback_ = true;
    return setUp(assetsDir);
#endif
}

bool OpenAlAudio::setUp(const std::string& assetsDir) {
    assetsDir_ = assetsDir;
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    alGenSources(static_cast<ALsizei>(oneShots_.size()), oneShots_.data());
    playing_.reserve(32);
    spare_.reserve(32);
    held_.reserve(oneShots_.size() + 32);
    return alGetError() == AL_NO_ERROR;
}

void OpenAlAudio::renderLoopback(int16_t* out, int frames) {
#ifndef ALC_SOFT_loopback
    (void)out;
    (void)frames;
#else
    if (!loopback_ || !device_) return;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(device_, "alcRenderSamplesSOFT"));
    if (render) render(device_, out, frames);
#endif
}

void OpenAlAudio::close() {
    if (context_) {
        alcMakeContextCurrent(context_);
        for (const Playing& p : playing_) alDeleteSources(1, &p.source);
        if (!spare_.empty()) alDeleteSources(static_cast<ALsizei>(spare_.size()), spare_.data());
        if (oneShots_[0]) alDeleteSources(static_cast<ALsizei>(oneShots_.size()), oneShots_.data());
        for (auto& [name, b] : buffers_)
            if (b) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
    playing_.clear();
    spare_.clear();
    held_.clear();
    paused_ = false;
    buffers_.clear();
    oneShots_.fill(0);
    context_ = nullptr;
    device_ = nullptr;
    loopback_ = false;
}

ALuint OpenAlAudio::buffer(const std::string& clip) {
    auto it = buffers_.find(clip);
    if (it != buffers_.end()) return it->second;
    ALuint b = 0;
    try {
        engine::ClipData data = engine::loadClipAsset(assetsDir_, clip, kSampleRate);
        std::vector<int16_t> mono;
        const std::vector<int16_t>* samples = &data.samples;
        if (data.channels == 2) {
            // Positional sources must be mono: mix a stereo file down.
            mono.resize(data.samples.size() / 2);
            for (size_t i = 0; i < mono.size(); ++i)
                mono[i] = static_cast<int16_t>((static_cast<int>(data.samples[2 * i]) + data.samples[2 * i + 1]) / 2);
            samples = &mono;
        }
        alGenBuffers(1, &b);
        alBufferData(b, AL_FORMAT_MONO16, samples->data(), static_cast<ALsizei>(samples->size() * sizeof(int16_t)), data.sampleRate);
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &b);
            b = 0;
            engine::logError("cannot play the sound clip \"" + clip + "\": the sound device refused its samples");
        }
    } catch (const std::exception& e) {
        engine::logError(std::string("cannot play the sound clip \"") + clip + "\": " + e.what());
    }
    buffers_.emplace(clip, b);
    return b;
}

void OpenAlAudio::playAt(const std::string& clip, engine::Vec3 position, float volume, float pitch) {
    if (!context_) return;
    ALuint b = buffer(clip);
    if (!b) return;
    ALuint s = oneShot(false);
    alSourcei(s, AL_SOURCE_RELATIVE, AL_FALSE);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcef(s, AL_GAIN, std::max(volume, 0.0f));
    alSourcef(s, AL_PITCH, alPitch(pitch));
    alSourcei(s, AL_LOOPING, AL_FALSE);
    alSourcef(s, AL_REFERENCE_DISTANCE, 1);
    engine::Vec3 p = toAl(position);
    alSource3f(s, AL_POSITION, p.x, p.y, p.z);
    alSourcePlay(s);
}

ALuint OpenAlAudio::oneShot(bool interface) {
    // The pool's sources are used in turn; the oldest one-shot gives way when all are busy. One
    // held by a pause is busy too: it goes on when the world resumes.
    size_t pick = nextOneShot_;
    nextOneShot_ = (nextOneShot_ + 1) % oneShots_.size();
    for (size_t i = 0; i < oneShots_.size(); ++i) {
        ALint state = 0;
        alGetSourcei(oneShots_[i], AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING && state != AL_PAUSED) {
            pick = i;
            break;
        }
    }
    alSourceStop(oneShots_[pick]);
    oneShotIsInterface_[pick] = interface;
    return oneShots_[pick];
}

void OpenAlAudio::playBesideListener(const std::string& clip, float volume) {
    if (!context_) return;
    ALuint b = buffer(clip);
    if (!b) return;
    ALuint s = oneShot(true);
    alSourcei(s, AL_BUFFER, static_cast<ALint>(b));
    alSourcef(s, AL_GAIN, std::max(volume, 0.0f));
    alSourcef(s, AL_PITCH, 1);
    alSourcei(s, AL_LOOPING, AL_FALSE);
    alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);  // at the listener, wherever it stands
    alSource3f(s, AL_POSITION, 0, 0, 0);
    alSourcePlay(s);
}

ALuint OpenAlAudio::takeSource() {
    if (!spare_.empty()) {
        ALuint s = spare_.back();
        spare_.pop_back();
        return s;
    }
    ALuint s = 0;
    alGenSources(1, &s);
    return s;
}

void OpenAlAudio::applySource(ALuint source, const engine::AudioSource& s) {
    const float music = musicGain_ * (paused_ ? engine::kPausedMusicLevel : 1.0f);
    alSourcef(source, AL_GAIN, std::max(s.volume, 0.0f) * (s.music ? music : soundGain_));
    alSourcef(source, AL_PITCH, alPitch(s.pitch));
    alSourcei(source, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_REFERENCE_DISTANCE, std::max(s.minDistance, 0.0f));
    if (s.music) {  // music is heard the same wherever the listener goes
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, 0, 0, 0);
        return;
    }
    alSourcei(source, AL_SOURCE_RELATIVE, AL_FALSE);
    engine::Vec3 p = toAl(s.gameObject().position());
    alSource3f(source, AL_POSITION, p.x, p.y, p.z);
}

void OpenAlAudio::startSource(const engine::AudioSource& s) {
    if (!context_) return;
    ALuint b = buffer(s.clip.name);
    if (!b) return;
    update();  // drops entries of objects that are gone, so `&s` cannot match a stale one
    auto it = std::find_if(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.key == &s; });
    ALuint source = it != playing_.end() ? it->source : takeSource();
    if (it == playing_.end()) playing_.push_back({engine::Ref<engine::AudioSource>(const_cast<engine::AudioSource*>(&s)), &s, source});
    alSourceStop(source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(b));
    applySource(source, s);
    alSourcePlay(source);  // from the beginning
}

void OpenAlAudio::stopSource(const engine::AudioSource& s) {
    auto it = std::find_if(playing_.begin(), playing_.end(), [&](const Playing& p) { return p.key == &s; });
    if (it == playing_.end()) return;
    alSourceStop(it->source);
    alSourcei(it->source, AL_BUFFER, 0);
    spare_.push_back(it->source);
    playing_.erase(it);
}

void OpenAlAudio::update() {
    if (!context_) return;
    for (size_t i = 0; i < playing_.size();) {
        engine::AudioSource* s = playing_[i].owner.get();
        ALint state = 0;
        alGetSourcei(playing_[i].source, AL_SOURCE_STATE, &state);
        if (!s || state == AL_STOPPED) {
            // The object is gone, or a clip that does not loop has ended.
            alSourceStop(playing_[i].source);
            alSourcei(playing_[i].source, AL_BUFFER, 0);
            spare_.push_back(playing_[i].source);
            playing_.erase(playing_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        applySource(playing_[i].source, *s);
        ++i;
    }
}

void OpenAlAudio::setPaused(bool paused) {
    if (!context_ || paused == paused_) return;
    paused_ = paused;
    if (paused) {
        auto hold = [&](ALuint source) {
            ALint state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state != AL_PLAYING) return;
            alSourcePause(source);
            held_.push_back(source);
        };
        for (size_t i = 0; i < oneShots_.size(); ++i)
            if (!oneShotIsInterface_[i]) hold(oneShots_[i]);
        for (const Playing& p : playing_)
            if (const engine::AudioSource* s = p.owner.get(); s && !s->music) hold(p.source);
    } else {
        for (ALuint source : held_) {
            // A source stopped or reused while paused is no longer this pause's to resume.
            ALint state = 0;
            alGetSourcei(source, AL_SOURCE_STATE, &state);
            if (state == AL_PAUSED) alSourcePlay(source);
        }
        held_.clear();
    }
    update();  // the music takes its level at once
}

void OpenAlAudio::setVolumes(float sound, float music) {
    soundGain_ = std::clamp(sound, 0.0f, 1.0f);
    musicGain_ = std::clamp(music, 0.0f, 1.0f);
    update();  // playing sources take the new gains at once
}

void OpenAlAudio::setListener(engine::Vec3 position, engine::Quat rotation) {
    if (!context_) return;
    engine::Vec3 p = toAl(position);
    engine::Vec3 at = toAl(rotation * engine::Vec3(0, 0, 1));
    engine::Vec3 up = toAl(rotation * engine::Vec3(0, 1, 0));
    const ALfloat orientation[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    alListenerfv(AL_ORIENTATION, orientation);
}

}  // namespace sdl
