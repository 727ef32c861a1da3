/*
 * Finds a clip by name and either plays it once at a point or puts it on a new object under a
 * given parent. A name that is not in the list is logged and nothing plays. With useParent false
 * the longer forms fall back to the three-argument one-shot, which takes no loop, lifetime or
 * pitch. start() publishes the component through `instance` and the destructor withdraws it.
 */
#include "presentation/sound_manager.h"

#include <cassert>
#include <string>

#include "platform/scene/describe.h"
#include "platform/base/log.h"

SoundManager* SoundManager::instance = nullptr;

void SoundManager::SoundGroup::describe(engine::RecordBuilder<SoundGroup>& r) {
    r.field("soundName", &SoundGroup::soundName).required().declares(engine::NameKind::Sound).field("audioClip", &SoundGroup::audioClip).required();
}

void SoundManager::describe(engine::TypeBuilder<SoundManager>& t) { t.field("sound_List", &SoundManager::sound_List); }

// The manager started last is the one callers reach.
void SoundManager::start() { instance = this; }

SoundManager::~SoundManager() {
    // A newer manager may have taken the pointer already; clearing it then would cut callers off
    // from the live one.
    if (instance == this) instance = nullptr;
}

int SoundManager::FindSound(std::string_view _soundName) const {
    for (size_t i = 0; i < sound_List.size(); ++i)
        if (sound_List[i].soundName == _soundName) return static_cast<int>(i);
    return -1;
}

void SoundManager::logNotFound(std::string_view _soundName) const {
    std::string line = "[";
    line += _soundName;
    line += "] is not found";
    engine::log(line);
}

void SoundManager::playOnce(const SoundGroup& entry, engine::Vec3 position, float volume) {
    world().system<engine::AudioSystem>().playClipAtPoint(entry.audioClip, position, volume);
}

engine::AudioSource& SoundManager::createSoundObject(const SoundGroup& entry, std::string_view name,
                                                     engine::GameObject* parent) {
    // A parent is a precondition wherever useParent is true. The name lookup comes first, so an
    // unknown name returns before this point.
    assert(parent && "a sound object needs a parent placement");
    engine::GameObject& object = world().createObject(std::string(name));
    object.setParent(parent, true);
    // Set after the parent because it is relative to it: zero puts the source right on the parent.
    object.localPosition = engine::Vec3(0, 0, 0);
    // Through the registry, so the source shows up like one loaded from data.
    engine::AudioSource* source = nullptr;
    if (const engine::ComponentType* type = engine::Registry::global().find(typeid(engine::AudioSource)))
        source = static_cast<engine::AudioSource*>(&object.addComponent(*type));
    else
        source = &object.addComponent<engine::AudioSource>();
    source->clip = entry.audioClip;
    return *source;
}

void SoundManager::PlayingSound(std::string_view _soundName) { PlayingSound(_soundName, 1.0f); }

void SoundManager::PlayingSound(std::string_view _soundName, float volum) {
    int index = FindSound(_soundName);
    if (index == -1) return logNotFound(_soundName);
    playOnce(sound_List[index], gameObject().position(), volum);
}

void SoundManager::PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform) {
    int index = FindSound(_soundName);
    if (index == -1) return logNotFound(_soundName);
    // Tested after the lookup, so an unknown name is logged and needs no placement.
    assert(_transform && "this sound request needs a placement");
    playOnce(sound_List[index], _transform->position(), volum);
}

void SoundManager::PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform, bool useParent) {
    // Here the sound does start, as a one-shot; only the parented branch leaves its source waiting
    // for a Play() by someone else.
    if (!useParent) return PlayingSound(_soundName, volum, _transform);
    int index = FindSound(_soundName);
    if (index == -1) return logNotFound(_soundName);
    // Prepared but not started: this form only sets the source up.
    engine::AudioSource& source = createSoundObject(sound_List[index], _soundName, _transform);
    source.volume = volum;
}

void SoundManager::PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform, bool useParent,
                                bool isLoop) {
    if (!useParent) return PlayingSound(_soundName, volum, _transform);
    int index = FindSound(_soundName);
    if (index == -1) return logNotFound(_soundName);
    engine::AudioSource& source = createSoundObject(sound_List[index], _soundName, _transform);
    source.volume = volum;
    source.loop = isLoop;
    // Comes after volume and loop, so that the sound begins with them.
    source.Play();
}

void SoundManager::PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform, bool useParent,
                                bool isLoop, float destroyTime) {
    if (!useParent) return PlayingSound(_soundName, volum, _transform);
    int index = FindSound(_soundName);
    if (index == -1) return logNotFound(_soundName);
    engine::AudioSource& source = createSoundObject(sound_List[index], _soundName, _transform);
    source.volume = volum;
    source.loop = isLoop;
    source.Play();
    // The lifetime does not follow the clip's length: a 5 second clip with a destroyTime of 3 is
    // cut off before its end.
    world().destroy(source.gameObject(), destroyTime);
    engine::log("Spawn Obj : " + source.gameObject().name());
}

// Null stands for two cases, the one-shot and the unknown name, so a caller has to test the result
// before use. The returned object belongs to the world; the caller may change it but must not
// delete it. No removal is scheduled here, unlike in the destroyTime form.
engine::GameObject* SoundManager::PlayingSound(std::string_view _soundName, float volum, engine::GameObject* _transform,
                                               bool useParent, bool isLoop, bool /*spwOnce*/, float pitch) {
    if (!useParent) {
        PlayingSound(_soundName, volum, _transform);
        return nullptr;
    }
    int index = FindSound(_soundName);
    if (index == -1) {
        logNotFound(_soundName);
        return nullptr;
    }
    // Starts silent: whoever holds the object raises the volume (volum applies to the one-shot form only).
    engine::AudioSource& source = createSoundObject(sound_List[index], _soundName, _transform);
    source.volume = 0;
    source.loop = isLoop;
    source.pitch = pitch;
    source.minDistance = 6;
    source.Play();
    engine::log("Spawn Obj : " + source.gameObject().name());
    return &source.gameObject();
}

SD_REGISTER_COMPONENT(SoundManager);
