#pragma once
// Effects of the battle's registry played from a fighter's animation events: the event
// "PlayEffect" with an effect's name spawns it on the part its entry names (a blade's trail on
// the sword hand during a slash, dust at the feet on an evade) and removes it after its time.
// That time runs at the speed of the Animator on this object, so in bullet time (the animators
// slowed) a slash's trail lasts the whole slowed swing. Outside a battle (no EffectManager) the
// events do nothing.
#include <array>
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class AnimationEffects : public engine::Component {
public:
    /// One effect the animations may ask for.
    struct Entry {
        std::string effectName;  // its name in the EffectManager's registry
        std::string part;        // path from this object to the part it rides on ("" for this object)
        float destroyTime = 1;   // seconds it stays, of the animation at its speed
        static void describe(engine::RecordBuilder<Entry>& r);
    };
    std::vector<Entry> effects;

    /// Spawns the effect of that name on its part; a name without an entry only logs a line.
    void PlayEffect(std::string name);
    void start() override;
    /// Counts the spawned effects' time down at the animator's speed and removes those whose time is up.
    void update() override;
    void onReuse() override { live_ = {}; }
    static void describe(engine::TypeBuilder<AnimationEffects>& t);

private:
    // An effect on screen and its time left in seconds of the animation.
    struct Live {
        engine::ObjectRef copy;
        float remaining = 0;
    };
    static constexpr size_t kMaxLive = 16;
    std::array<Live, kMaxLive> live_{};
    float animationSpeed() const;
};
