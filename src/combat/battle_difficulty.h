#pragma once
// The difficulty of the battle, read from the saved settings when the battle starts: each level
// scales the spawned enemy's designer values (the start speed of its swings, its pauses between
// attacks, its attack) and the length of its parry window. The window is stretched by opening it
// earlier in the swing, or shortened by closing it earlier, through the enemy's own relay; the
// blow itself lands on its frame as before. One log line names the level when the battle starts.
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class EnemyController;
class SendMessageWithAnimation;

class BattleDifficulty : public engine::Component {
public:
    struct Level {
        std::string name;
        float windUpSpeed = 1;  // times the enemy's start speed of each swing
        float pauses = 1;       // times its shortest and longest pause between attacks
        float damage = 1;       // times its attack (rounded, at least 1)
        float parryWindow = 1;  // times the length of its parry window
        static void describe(engine::RecordBuilder<Level>& r);
    };
    /// In the order of the saved index (Easy, Normal, Hard).
    std::vector<Level> levels;

    /// The level in play (its index into levels), once applied.
    int applied = -1;

    void update() override;
    static void describe(engine::TypeBuilder<BattleDifficulty>& t);

private:
    void apply(EnemyController& enemy);
    void reshapeWindow(EnemyController& enemy);

    engine::Ref<EnemyController> enemy_;
    SendMessageWithAnimation* relay_ = nullptr;
    float windowScale_ = 1;
};
