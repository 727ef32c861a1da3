#pragma once
// Effects of the battle's registry played from a fighter's animation events: the event
// "PlayEffect" with an effect's name spawns it on the part its entry names (a blade's trail on
// the sword hand during a slash, dust at the feet on an evade) and removes it after its time.
// Outside a battle (no EffectManager) the events do nothing.
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/world.h"

class AnimationEffects : public engine::Component {
public:
    /// One effect the animations may ask for.
    struct Entry {
        std::string effectName;  // its name in the EffectManager's registry
        std::string part;        // path from this object to the part it rides on ("" for this object)
        float destroyTime = 1;   // seconds of engine time it stays
        static void describe(engine::RecordBuilder<Entry>& r);
    };
    std::vector<Entry> effects;

    /// Spawns the effect of that name on its part; a name without an entry only logs a line.
    void PlayEffect(std::string name);
    void start() override;
    static void describe(engine::TypeBuilder<AnimationEffects>& t);
};
