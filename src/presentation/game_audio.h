#pragma once
// The game's music and interface sounds, one for the whole run: it survives scene loads (later
// copies remove themselves), plays each scene's track looping and crossfades between tracks when a
// scene load changes them (a scene with the same track as the last keeps it playing), and plays
// the interface sounds: a tap on any button, and the cues the screens raise ("Purchase",
// "Locked"; engine::AudioSystem::playInterface). Music plays as music (the "Settings.MusicVolume"
// setting scales it), interface sounds as sound effects ("Settings.SoundVolume").
#include <string>
#include <vector>

#include "platform/systems/audio.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class GameAudio : public engine::Component {
public:
    /// One scene's track: the clip that plays while the scene named `scene` is active.
    struct Track {
        std::string scene;
        engine::AudioClip clip;
        static void describe(engine::RecordBuilder<Track>& r);
    };
    /// One interface sound: the clip played for the cue `cue` ("Tap", "Purchase", "Locked", ...).
    struct Cue {
        std::string cue;
        engine::AudioClip clip;
        static void describe(engine::RecordBuilder<Cue>& r);
    };

    std::vector<Track> tracks;
    std::vector<Cue> cues;
    /// The music's own level under the setting, 0..1.
    float musicLevel = 0.5f;
    /// The interface sounds' level under the setting, 0..1.
    float cueLevel = 0.8f;
    /// Seconds of unscaled time a crossfade takes (an open interstitial freezes the game, not this).
    float crossfadeSeconds = 1.5f;

    /// The track playing now (empty when none).
    std::string playing;

    /// The live instance (set when created; later copies destroy themselves).
    static engine::Ref<GameAudio> instance;

    /// Plays the interface sound of `cue`, if one is listed; unknown cues play nothing.
    void PlayCue(std::string_view cue);

    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    static void describe(engine::TypeBuilder<GameAudio>& t);

private:
    void sceneChanged(const std::string& scene);
    engine::AudioSource& newVoice(const char* name);

    engine::Ref<engine::AudioSource> current_, fading_;  // the track fading in (or on), the one fading out
    float currentLevel_ = 0, fadingLevel_ = 0;           // their fade, 0..1
};
