#pragma once
// The battle scene's registry of sound clips by name: played once at a point, or from a sound
// object created under a given parent.
#include <string>
#include <string_view>
#include <vector>

#include "platform/systems/audio.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class SoundManager : public engine::Component {
public:
    /// One registry entry.
    struct SoundGroup {
        std::string soundName;
        engine::AudioClip audioClip;
        static void describe(engine::RecordBuilder<SoundGroup>& r);
    };

    std::vector<SoundGroup> sound_List;

    /// The registry of the running battle scene (set when started; null outside a battle).
    static SoundManager* instance;

    /// Plays the sound once at this manager's position, volume 1.
    void PlayingSound(std::string_view _soundName);
    /// Plays the sound once at this manager's position.
    void PlayingSound(std::string_view _soundName, float volum);
    /// Plays the sound once at `_transform`'s world position.
    void PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform);
    /// useParent: creates a sound object under `_transform` holding the clip, not started.
    void PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform, bool useParent);
    /// useParent: a sound object under `_transform` that starts playing (looping when `isLoop`).
    void PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform, bool useParent,
                      bool isLoop);
    /// As above, and the sound object is destroyed `destroyTime` seconds of engine time later.
    void PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform, bool useParent,
                      bool isLoop, float destroyTime);
    /// useParent: a sound object at volume 0 with `pitch` and minimum distance 6, started; returns it.
    /// Without useParent it plays once at `_transform` and returns nullptr.
    engine::GameObject* PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform,
                                     bool useParent, bool isLoop, bool spwOnce, float pitch);

    void start() override;
    ~SoundManager() override;
    static void describe(engine::TypeBuilder<SoundManager>& t);

private:
    /// Position of the first entry named `_soundName`, or -1.
    int FindSound(std::string_view _soundName) const;
    void logNotFound(std::string_view _soundName) const;
    void playOnce(const SoundGroup& entry, engine::Vec3 position, float volume);
    engine::AudioSource& createSoundObject(const SoundGroup& entry, std::string_view name, engine::GameObject* parent);

    std::vector<SoundGroup> sound_Use;  // reserved: no operation reads or fills it
};
