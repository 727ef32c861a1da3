#pragma once
// The audio model: clips by name (synthesised from recipes in assets/audio/NAME.json, or WAV
// files), played once at a point, or from sound sources on objects; a listener on the camera.
// Every play is recorded so that tests can check what sounded; device backends also play it.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace engine {

/// A clip by asset name (assets/audio/NAME.json or NAME.wav); the empty name is no clip.
struct AudioClip {
    std::string name;
    friend bool operator==(const AudioClip&, const AudioClip&) = default;
};
template <> struct FieldCodec<AudioClip> {
    static void read(const Json& j, AudioClip& out, LoadContext& ctx);
    static Json write(const AudioClip& c);
    static void visit(const AudioClip& c, const FieldRules& r, FieldVisitor& vis) { vis.reference(r, !c.name.empty()); }
};

/// Designer fields: "clip", "volume", "loop", "pitch", "minDistance", "playOnAwake", "music" (the
/// source plays music: the music volume setting scales it, not the sound volume).
class AudioSource : public Component {
public:
    AudioClip clip;
    float volume = 1;
    bool loop = false;
    float pitch = 1;
    float minDistance = 1;
    bool playOnAwake = false;
    bool music = false;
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
    bool besideListener = false;  // an interface sound: at the listener, wherever it is
    Vec3 position{0, 0, 0};
    std::string sourcePath;     // the source object's path, when played by a source
    float volume = 1;           // as asked, before the volume settings
    float pitch = 1;
    bool loop = false;
    double time = 0;            // engine time of the play
};

/// The saved volume settings: whole numbers 0..100 (default 100) that scale every sound effect and
/// every music source. Read afresh where used; values outside 0..100 are clamped.
inline constexpr const char* kSoundVolumeKey = "Settings.SoundVolume";
inline constexpr const char* kMusicVolumeKey = "Settings.MusicVolume";

/// Device side of audio: a backend plays the clips; headless records only.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    /// `volume` and `pitch` are final (settings and the pitch scale applied).
    virtual void playAt(const std::string& clip, Vec3 position, float volume, float pitch) = 0;
    /// Plays a clip once at the listener's own place (interface sounds), `volume` final.
    virtual void playBesideListener(const std::string& clip, float volume) = 0;
    /// Starts (or restarts from the beginning) a source; it plays until stopSource or, when not
    /// looping, its clip's end. The source may change volume, pitch and place while it plays.
    virtual void startSource(const AudioSource& s) = 0;
    virtual void stopSource(const AudioSource& s) = 0;
    virtual void setListener(Vec3 position, Quat rotation) = 0;
    /// The volume settings as gains 0..1: the device scales every playing source by one of them
    /// (music sources by `music`, the others by `sound`) on top of the source's own volume. Plays
    /// at a point arrive with the setting applied already.
    virtual void setVolumes(float sound, float music) = 0;
    /// The world paused (true) or resumed (false). While paused, the game's sounds (plays at a
    /// point, sources that are not music) stand still where they are and go on from there on the
    /// resume; interface sounds play as ever (the pause screen's own taps); music plays on at
    /// kPausedMusicLevel of its level.
    virtual void setPaused(bool paused) = 0;
};

/// The music's level while the world is paused: quieter, so the pause is heard, but not gone.
inline constexpr float kPausedMusicLevel = 0.35f;

class AudioSystem : public System {
public:
    /// Plays a clip once at a world point.
    void playClipAtPoint(const AudioClip& clip, Vec3 position, float volume = 1);
    /// The latest plays, oldest first: at most the record limit, the older half dropped when full.
    const std::vector<PlayRecord>& plays() const { return plays_; }
    void clearPlays() { plays_.clear(); }
    /// Makes the play records' room at each scene load, so that no play in a scene allocates it.
    void sceneLoaded() override;
    /// Multiplies the pitch of every play at a point started from now on (1: unchanged). The
    /// battle lowers it during bullet time.
    void setPitchScale(float scale) { pitchScale_ = scale; }
    float pitchScale() const { return pitchScale_; }
    /// Interface sounds ("Tap", "Purchase", "Locked", ...): screens raise a cue by name; the
    /// handler (the game's audio, when present) plays its clip. Without a handler nothing plays.
    void playInterface(std::string_view cue) {
        if (interfaceHandler_) interfaceHandler_(cue);
    }
    void setInterfaceHandler(std::function<void(std::string_view)> handler) { interfaceHandler_ = std::move(handler); }
    /// Plays a clip once beside the listener (not placed in the world), as a sound effect.
    void playInterfaceClip(const AudioClip& clip, float volume);
    /// The saved sound and music volumes as gains 0..1 (read now from the settings store).
    float soundVolume() const;
    float musicVolume() const;
    static constexpr size_t kDefaultPlayRecordLimit = 1024;
    /// Keep at most this many play records (at least 2), so a long run's memory stays flat.
    void setPlayRecordLimit(size_t limit);
    /// Warning: the device must outlive the world, or be unset (nullptr) before it goes. A new
    /// device hears of a paused world at the next draw phase.
    void setDevice(AudioDevice* device) {
        device_ = device;
        devicePaused_ = false;
    }
    AudioDevice* device() const { return device_; }
    void record(PlayRecord r);
    /// Length in seconds of the clip asset `name` (cached after the first read). Throws LoadError
    /// when the asset is missing or bad.
    float clipLength(const std::string& name);
    /// Draw phase: tells the device when the world pauses or resumes, and hands it the first active
    /// listener's placement, once the frame has settled every placement.
    void phase(Phase p) override;
    /// Paused frames run the draw phase too: the device hears of the pause, and of a volume changed
    /// on the pause screen's settings.
    bool runsWhilePaused() const override { return true; }

private:
    std::vector<PlayRecord> plays_;  // reserved to the limit on first use, so it never grows
    size_t playLimit_ = kDefaultPlayRecordLimit;
    AudioDevice* device_ = nullptr;
    std::unordered_map<std::string, float> lengths_;
    std::vector<AudioListener*> listeners_;  // reused scratch of the listener search
    Ref<AudioListener> listener_;
    float pitchScale_ = 1;
    std::function<void(std::string_view)> interfaceHandler_;
    double volumesReadAt_ = -1;  // unscaled time the device last got the volume settings
    bool devicePaused_ = false;  // what the device was last told of the world's pause
};

}  // namespace engine
