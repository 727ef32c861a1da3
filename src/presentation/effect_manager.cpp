/*
 * Spawns copies of templates registered by name, some with a parent or a timed end. prepareCopies
 * requests pooled copies from the component's JSON, and start publishes the manager through
 * instance and prewarms the pools. Each PlayingEffect overload resolves the name with FindEfx and
 * passes the entry to spawnCopy, which draws on the world's pool. An unregistered name is logged
 * and spawns nothing.
 */
#include "presentation/effect_manager.h"

#include <cassert>
#include <string>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/template.h"

EffectManager* EffectManager::instance = nullptr;

void EffectManager::EfxGroup::describe(engine::RecordBuilder<EfxGroup>& r) {
    r.field("effectName", &EfxGroup::effectName)
        .required()
        .declares(engine::NameKind::Effect)
        .field("efxPref", &EfxGroup::efxPref)
        .required().field("pointEfx", &EfxGroup::pointEfx);
}

void EffectManager::describe(engine::TypeBuilder<EffectManager>& t) {
    t.field("effect_List", &EffectManager::effect_List).prepares(&EffectManager::prepareCopies);
}

// Being static, this has no effect_List to read and works on the raw JSON instead. A missing list
// ends it quietly, and an entry without a string efxPref is skipped so that the others are still
// prepared.
void EffectManager::prepareCopies(const engine::Json& component, engine::ScenePreparation& preparation) {
    auto list = component.find("effect_List");
    if (list == component.end() || !list->is_array()) return;
    for (const engine::Json& entry : *list) {
        if (!entry.is_object()) continue;
        auto pref = entry.find("efxPref");
        if (pref != entry.end() && pref->is_string()) preparation.pool(pref->get_ref<const std::string&>(), kCopiesReady);
    }
}

void EffectManager::start() {
    instance = this;
    // Copies of every effect are built now, so that a blow's effects reuse them instead of
    // building copies mid-battle.
    for (const EfxGroup& entry : effect_List) world().prewarmPool(entry.efxPref, kCopiesReady);
}

EffectManager::~EffectManager() {
    // The test matters when another manager has started before this one is destroyed: instance
    // then points to the newer one and must stay set.
    if (instance == this) instance = nullptr;
}

// Searches in list order by exact match, so the first of two entries with the same name wins.
// Callers must test for -1 before indexing.
int EffectManager::FindEfx(std::string_view _efxName) const {
    for (size_t i = 0; i < effect_List.size(); ++i)
        if (effect_List[i].effectName == _efxName) return static_cast<int>(i);
    return -1;
}

void EffectManager::logNotFound(std::string_view _efxName) const {
    std::string line = "Effect [";
    line += _efxName;
    line += "] : is not found";
    engine::log(line);
}

engine::GameObject* EffectManager::spawnCopy(const EfxGroup& entry, engine::Vec3 position, engine::Quat rotation) const {
    // An entry can be registered and still have no template, so callers that use the copy must
    // check for null as well as for an unknown name.
    if (!entry.efxPref) {
        engine::logError("Effect [" + entry.effectName + "] has no template to spawn");
        return nullptr;
    }
    // Copies come from the world's pool of this template: a destroyed copy is parked and reused.
    return world().spawnPooled(entry.efxPref, position, rotation, nullptr);
}

void EffectManager::PlayingEffect(std::string_view _efxName) {
    int index = FindEfx(_efxName);
    if (index == -1) return logNotFound(_efxName);
    const EfxGroup& entry = effect_List[index];
    engine::GameObject* point = entry.pointEfx.get();
    assert(point && "a name-only effect request needs its entry's pointEfx");
    // The point's placement is read once; with no parent, the copy does not follow the point
    // afterwards.
    spawnCopy(entry, point->position(), point->rotation());
}

void EffectManager::PlayingEffect(std::string_view _efxName, engine::GameObject* _transform) {
    int index = FindEfx(_efxName);
    if (index == -1) return logNotFound(_efxName);
    assert(_transform && "this effect request needs a placement");
    spawnCopy(effect_List[index], _transform->position(), _transform->rotation());
}

void EffectManager::PlayingEffect(std::string_view _efxName, engine::GameObject* _transform, float _destroyTime) {
    int index = FindEfx(_efxName);
    if (index == -1) return logNotFound(_efxName);
    assert(_transform && "this effect request needs a placement");
    if (engine::GameObject* copy = spawnCopy(effect_List[index], _transform->position(), _transform->rotation()))
        world().destroy(*copy, _destroyTime);
}

void EffectManager::PlayingEffect(std::string_view _efxName, engine::GameObject* _transform, engine::GameObject* _parent) {
    int index = FindEfx(_efxName);
    if (index == -1) return logNotFound(_efxName);
    assert(_transform && "this effect request needs a placement");
    engine::GameObject* copy = spawnCopy(effect_List[index], _transform->position(), _transform->rotation());
    if (!copy) return;
    // An absent parent leaves the copy at the root, so "local" (0, 0, 0) is the world origin.
    copy->setParent(_parent, true);
    // This must come after setParent, which keeps the world placement and so rewrites the local
    // one. The copy ends on the parent's origin but keeps the world rotation taken from
    // _transform.
    copy->localPosition = engine::Vec3(0, 0, 0);
}

void EffectManager::PlayingEffect(std::string_view _efxName, engine::GameObject* _transform, engine::GameObject* _parent,
                                  float _destroyTime) {
    int index = FindEfx(_efxName);
    // A null _transform is tested here rather than asserted, so it logs the not-found line even
    // when the name is registered.
    if (index == -1 || !_transform) return logNotFound(_efxName);
    engine::GameObject* copy = spawnCopy(effect_List[index], _transform->position(), _transform->rotation());
    if (!copy) return;
    copy->setParent(_parent, true);
    copy->localPosition = engine::Vec3(0, 0, 0);
    world().destroy(*copy, _destroyTime);
}

engine::GameObject* EffectManager::PlayingEffect(std::string_view _efxName, engine::Vec3 _position, engine::Quat _rotation,
                                                 engine::GameObject* _parent) {
    int index = FindEfx(_efxName);
    if (index == -1) {
        logNotFound(_efxName);
        return nullptr;
    }
    engine::GameObject* copy = spawnCopy(effect_List[index], _position, _rotation);
    // The local position is not reset here, so the copy stays at _position; AnimationEffects
    // zeroes it itself after the call.
    if (copy && _parent) copy->setParent(_parent, true);
    return copy;
}

SD_REGISTER_COMPONENT(EffectManager);
