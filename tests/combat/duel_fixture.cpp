/*
 * Builds a two-fighter battle from a JSON scene and steps it frame by frame for the combat tests.
 * The constructor instantiates the scene, runs one frame so that the managers spawn the fighters,
 * then keeps plain pointers to them for the tests to read and write. Those pointers are valid only
 * while the world member lives. Time moves only through world->step(), so between helper calls a
 * test sees the state exactly as the last frame left it.
 */
#include "duel_fixture.h"
#include "platform/scene/describe.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

#include "platform/base/log.h"
#include "platform/systems/ui.h"
#include "progress/equipment.h"
#include "support/shipped.h"

namespace combattest {

namespace {

using testsupport::shippedAssets;

// The start positions are looked up by path, so the root must keep the name "Duel". The fighters
// stand 3 units apart on z, the enemy turned by 180 degrees to face the player.
engine::Json duelScene(const std::string& enemyTemplate) {
    engine::Json effects = engine::Json::array();
    for (const char* name : {"TextDamagePlayer", "TextDamageBlock", "TextDamageEnemy", "TextPerfectDodge",
                             "TextPerfectBlock", "TextPerfectParry", "SwipeEffect"})
        effects.push_back({{"effectName", name}, {"efxPref", name}});
    engine::Json sounds = engine::Json::array();
    for (const char* name : {"Sword Hit Body", "Sword Hit Block", "Sword Swing 1", "Sword Swing 2", "Sword Swing 3"})
        sounds.push_back({{"soundName", name}, {"audioClip", name}});
    return {
        {"name", "Duel"},
        {"children",
         {{{"name", "PlayerStart"}, {"position", {0, 0, -1.5}}},
          {{"name", "EnemyStart"}, {"position", {0, 0, 1.5}}, {"rotation", {0, 180, 0}}},
          {{"name", "Managers"},
           {"components",
            {{{"type", "GameManager"},
              {"backToSceneName", "GameScene"},
              {"player_Start_Position", "Duel/PlayerStart"},
              {"enemy_Start_Position", "Duel/EnemyStart"},
              {"playerList", {"PlayerFighter"}},
              {"enemyList", {enemyTemplate}}},
             {{"type", "EffectManager"}, {"effect_List", effects}},
             {{"type", "SoundManager"}, {"sound_List", sounds}},
             {{"type", "InputManager"}}}}},
          {{"name", "Camera"},
           {"components",
            {{{"type", "CameraFollow"},
              {"nameRootPlayer", "@Player"},
              {"nameRootEnemy", "@Enemy"},
              {"offset", {0, 2.5, -4}},
              {"damping", 4},
              {"maxDamping", 6}}}}}}}};
}

}  // namespace

Duel::Duel(DuelOptions options) {
    engine::Log::instance().clear();
    engine::WorldConfig cfg;
    cfg.assetsDir = shippedAssets();
    world = std::make_unique<engine::World>(std::move(cfg));
    world->instantiateJson(duelScene(options.enemyTemplate), "duel fixture", nullptr);
    world->step();  // the manager starts and spawns the fighters, which start in the same phase

    manager = GameManager::instance;
    buttons = InputManager::instance;
    // Set-up failures throw because gtest's ASSERT macros return from the function and cannot be
    // used in a constructor.
    if (!manager || !buttons) throw std::runtime_error("the duel's managers did not start");
    player = manager->player.get();
    enemy = manager->enemy.get();
    if (!player || !enemy) throw std::runtime_error("the duel's fighters were not spawned");
    playerAnimator = player->getComponent<engine::Animator>();
    enemyAnimator = enemy->animator;
    // Takes the address of the object behind status, so a test that writes through playerStats
    // changes the fighter's live values.
    playerStats = &*player->equipment->status;
    enemyStats = enemy->stat;
    if (options.attackPause >= 0) {
        // The attack loop reads its pauses when it starts, one frame after it found the player.
        enemy->minDeleyAttack = options.attackPause;
        // Equal limits leave no range to draw from, so the pause is exact. Zero is a valid pause
        // too.
        enemy->maxDeleyAttack = options.attackPause;
    }
    world->step();
    // The log is shared by the whole process. Clearing it again drops the set-up lines, so tests
    // can count messages from zero.
    engine::Log::instance().clear();
}

Duel::~Duel() = default;

void Duel::frames(int n) {
    for (int i = 0; i < n; ++i) world->step();
}

void Duel::seconds(double s) {
    // The small margin absorbs rounding in the summed frame times. Without it, 0.2 s at 60 frames
    // a second could take a 13th step when 12 frames add up to slightly less than 0.2.
    const double end = world->time().time + s - 1e-9;
    while (world->time().time < end) world->step();
}

void Duel::enter(engine::Animator& animator, const char* state) {
    animator.Play(state);
    world->step();
    // A failed assertion here returns only from this helper; the calling test is marked failed but
    // runs on.
    ASSERT_EQ(animator.CurrentStateName(), state);
}

void Duel::swipe(float dx, float dy) {
    const engine::Vec2 from{640, 360};
    world->input().pointerDown(from);
    world->step();
    world->input().pointerMove(from + engine::Vec2(dx, dy));
    world->step();
    // No step follows the release, so the game sees it in the next frame the caller steps.
    world->input().pointerUp();
}

std::string Duel::effectText(const char* effect) const {
    engine::GameObject* o = world->find(effect);
    if (!o) return "(none)";
    auto* text = o->getComponent<engine::Text>();
    // A separate answer for an object without a Text component lets a failed comparison tell it
    // from a missing object.
    return text ? text->text : "(no text)";
}

int Duel::countActive(const char* name) const {
    int n = 0;
    std::vector<engine::GameObject*> stack(world->roots().begin(), world->roots().end());
    while (!stack.empty()) {
        engine::GameObject* o = stack.back();
        stack.pop_back();
        // Skipping an object also skips everything below it, which loses no match because children
        // of an inactive parent are not active in the hierarchy.
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        if (o->name() == name) ++n;
        for (engine::GameObject* c : o->children()) stack.push_back(c);
    }
    return n;
}

}  // namespace combattest
