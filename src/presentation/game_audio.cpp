/*
 * Keeps one music voice rising and at most one falling, and plays interface clips by cue name.
 * start() and each scene load go to sceneChanged, which picks the clip and swaps the voices;
 * update() then moves the two fade levels and writes the volumes. The voices are child objects of
 * this component's object, held through references that are tested before use.
 */
#include "presentation/game_audio.h"

#include <algorithm>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/systems/ui.h"

engine::Ref<GameAudio> GameAudio::instance;

void GameAudio::Track::describe(engine::RecordBuilder<Track>& r) { r.field("scene", &Track::scene).field("clip", &Track::clip); }
void GameAudio::Cue::describe(engine::RecordBuilder<Cue>& r) { r.field("cue", &Cue::cue).field("clip", &Cue::clip); }

void GameAudio::describe(engine::TypeBuilder<GameAudio>& t) {
    t.field("tracks", &GameAudio::tracks)
        .field("cues", &GameAudio::cues)
        .field("musicLevel", &GameAudio::musicLevel)
        .field("cueLevel", &GameAudio::cueLevel)
        .field("crossfadeSeconds", &GameAudio::crossfadeSeconds)
        .state("playing", &GameAudio::playing);
}
SD_REGISTER_COMPONENT(GameAudio);

void GameAudio::awake() {
    if (instance && instance.get() != this) {
        world().destroy(gameObject());  // one music for the run: the first one keeps playing
        return;
    }
    instance = this;
    if (!gameObject().parent()) world().keepOnLoad(gameObject());
    world().onSceneLoaded(*this, [this](const std::string& scene) { sceneChanged(scene); });
    world().system<engine::AudioSystem>().setInterfaceHandler([this](std::string_view cue) { PlayCue(cue); });
}

// Covers the scene that is already active; if its load notice came first, the clip equals
// `playing` and nothing restarts.
void GameAudio::start() { sceneChanged(world().activeSceneName()); }

void GameAudio::onDestroy() {
    // By id: a reference to an object being destroyed already reads empty. The reference must not
    // outlive its world.
    if (instance.objectId() != gameObject().id()) return;
    // A destroyed copy has returned above, so the live object's handler stays. The handler
    // captures `this` and must not outlast it.
    world().system<engine::AudioSystem>().setInterfaceHandler(nullptr);
    instance = nullptr;
}

void GameAudio::PlayCue(std::string_view cue) {
    for (const Cue& c : cues)
        if (c.cue == cue) {
            world().system<engine::AudioSystem>().playInterfaceClip(c.clip, cueLevel);
            return;
        }
}

engine::AudioSource& GameAudio::newVoice(const char* name) {
    engine::GameObject& o = world().createObject(name, &gameObject());
    auto& s = o.addComponent<engine::AudioSource>();
    s.music = true;
    s.loop = true;
    // Silent until update() writes the first faded level.
    s.volume = 0;
    return s;
}

void GameAudio::sceneChanged(const std::string& scene) {
    const Track* track = nullptr;
    // There is no break, so of two entries for one scene the last one counts.
    for (const Track& t : tracks)
        if (t.scene == scene) track = &t;
    const std::string next = track ? track->clip.name : std::string();
    if (next == playing) return;  // the same music goes on over the load
    // The playing track fades out from where it is; a track still fading out is cut.
    if (engine::AudioSource* old = fading_.get()) world().destroy(old->gameObject());
    fading_ = current_;
    fadingLevel_ = currentLevel_;
    current_ = nullptr;
    currentLevel_ = 0;
    playing = next;
    if (!track) return;
    engine::AudioSource& s = newVoice("Music");
    s.clip = track->clip;
    s.Play();
    current_ = &s;
}

void GameAudio::update() {
    // With 1.5 seconds and a frame of 0.03 the step is 0.02, so a full fade takes about 50
    // updates. A time of 0 or less avoids the division and ends the fade in one update.
    const float step = crossfadeSeconds > 0 ? world().time().unscaledDeltaTime / crossfadeSeconds : 1.0f;
    if (engine::AudioSource* s = current_.get()) {
        currentLevel_ = std::min(1.0f, currentLevel_ + step);
        s->volume = musicLevel * currentLevel_;
    }
    if (engine::AudioSource* s = fading_.get()) {
        fadingLevel_ = std::max(0.0f, fadingLevel_ - step);
        s->volume = musicLevel * fadingLevel_;
        if (fadingLevel_ <= 0) {
            world().destroy(s->gameObject());
            fading_ = nullptr;
        }
    }
}
