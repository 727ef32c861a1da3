#pragma once
// The battle scene's registry of visual effects by name: damage numbers, perfect-defence banners
// and hit sparks are spawned from the templates listed here.
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class EffectManager : public engine::Component {
public:
    /// One registry entry.
    struct EfxGroup {
        std::string effectName;
        engine::TemplateRef efxPref;
        engine::ObjectRef pointEfx;  // where the name-only request spawns the effect
        static void describe(engine::RecordBuilder<EfxGroup>& r);
    };

    std::vector<EfxGroup> effect_List;

    /// Parked copies of each registered effect built when the manager starts (more are built
    /// when more are alive at once).
    static constexpr int kCopiesReady = 4;

    /// The registry of the running battle scene (set when started; null outside a battle).
    static EffectManager* instance;

    /// Spawns the effect at its entry's `pointEfx`, with no parent.
    void PlayingEffect(std::string_view _efxName);
    /// Spawns the effect at `_transform`'s world position and rotation, with no parent.
    void PlayingEffect(std::string_view _efxName, engine::GameObject* _transform);
    /// As above, and destroys the copy `_destroyTime` seconds of engine time later.
    void PlayingEffect(std::string_view _efxName, engine::GameObject* _transform, float _destroyTime);
    /// Spawns at `_transform`, then parents the copy to `_parent` and moves it onto the parent's origin.
    void PlayingEffect(std::string_view _efxName, engine::GameObject* _transform, engine::GameObject* _parent);
    /// As above, and destroys the copy `_destroyTime` seconds later. An absent `_transform` counts as not found.
    void PlayingEffect(std::string_view _efxName, engine::GameObject* _transform, engine::GameObject* _parent,
                       float _destroyTime);
    /// Spawns at `_position` / `_rotation`, then parents it to `_parent` (when given) keeping that world
    /// placement. Returns the copy, or nullptr when the name is not registered.
    engine::GameObject* PlayingEffect(std::string_view _efxName, engine::Vec3 _position, engine::Quat _rotation,
                                      engine::GameObject* _parent);

    void start() override;
    ~EffectManager() override;
    static void describe(engine::TypeBuilder<EffectManager>& t);
    /// While the battle is read ahead (from the menus), the copies of every effect are built.
    static void prepareCopies(const engine::Json& component, engine::ScenePreparation& preparation);

private:
    /// Position of the first entry named `_efxName`, or -1.
    int FindEfx(std::string_view _efxName) const;
    void logNotFound(std::string_view _efxName) const;
    engine::GameObject* spawnCopy(const EfxGroup& entry, engine::Vec3 position, engine::Quat rotation) const;
};
