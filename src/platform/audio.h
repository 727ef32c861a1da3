#pragma once
// The audio model: clips by name (synthesised from recipes in assets/audio/NAME.json, or WAV
// files), played once at a point, or from sound sources on objects; a listener on the camera.
// Every play is recorded so that tests can check what sounded; device backends also play it.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/registry.h"
#include "platform/world.h"

namespace engine {

/// A clip by asset name (assets/audio/NAME.json or NAME.wav); the empty name is no clip.
struct AudioClip {
    std::string name;
    friend bool operator==(const AudioClip&, const AudioClip&) = default;
};
template <> struct FieldCodec<AudioClip> {
    static void read(const Json& j, AudioClip& out, LoadContext& ctx);
    static Json write(const AudioClip& c) { return c.name; }
};

/// Designer fields: "clip", "volume", "loop", "pitch", "minDistance", "playOnAwake".
class AudioSource : public Component {
public:
    AudioClip clip;
    float volume = 1;
    bool loop = false;
    float pitch = 1;
    float minDistance = 1;
    bool playOnAwake = false;
    void Play();
    void Stop();
    bool isPlaying() const;
    /// playOnAwake plays when the source is created, or, on a hidden object, when first shown.
    void awake() override;
    void start() override;
    void onDestroy() override;
    static void describe(TypeBuilder<AudioSource>& t);

private:
    bool playWhenShown_ = false;
    bool playing_ = false;
    double startedAt_ = 0;  // unscaled time of the last Play: sound runs in real time
    float length_ = 0;      // the clip's length in seconds at pitch 1
};

/// Marks the object whose position is the listener (the active camera).
class AudioListener : public Component {
public:
    static void describe(TypeBuilder<AudioListener>&) {}
};

struct PlayRecord {
    std::string clip;
    bool atPoint = false;       // played once at a point
    Vec3 position{0, 0, 0};
    std::string sourcePath;     // the source object's path, when played by a source
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    double time = 0;            // engine time of the play
};

/// Device side of audio: a backend plays the clips; headless records only.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void playAt(const std::string& clip, Vec3 position, float volume) = 0;
    /// Starts (or restarts from the beginning) a source; it plays until stopSource or, when not
    /// looping, its clip's end. The source may change volume, pitch and place while it plays.
    virtual void startSource(const AudioSource& s) = 0;
    virtual void stopSource(const AudioSource& s) = 0;
    virtual void setListener(Vec3 position, Quat rotation) = 0;
};

class AudioSystem : public System {
public:
    /// Plays a clip once at a world point.
    void playClipAtPoint(const AudioClip& clip, Vec3 position, float volume = 1);
    const std::vector<PlayRecord>& plays() const { return plays_; }
    void clearPlays() { plays_.clear(); }
    /// Warning: the device must outlive the world, or be unset (nullptr) before it goes.
    void setDevice(AudioDevice* device) { device_ = device; }
    AudioDevice* device() const { return device_; }
    void record(PlayRecord r);
    /// Length in seconds of the clip asset `name` (cached after the first read). Throws LoadError
    /// when the asset is missing or bad.
    float clipLength(const std::string& name);
    /// Draw phase: hands the first active listener's placement to the device, once the frame has
    /// settled every placement.
    void phase(Phase p) override;

private:
    std::vector<PlayRecord> plays_;
    AudioDevice* device_ = nullptr;
    std::unordered_map<std::string, float> lengths_;
    std::vector<AudioListener*> listeners_;  // reused scratch of the listener search
    Ref<AudioListener> listener_;
};

}  // namespace engine
