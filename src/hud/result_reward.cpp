/*
 * Waits for the battle to end and, if it was won, writes the reward and shows the panel once.
 * start() hides the panel, and update() polls until shown holds an amount.
 */
#include "hud/result_reward.h"

#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "platform/scene/describe.h"
#include "progress/equipment.h"
#include "progress/save_player.h"

void ResultReward::describe(engine::TypeBuilder<ResultReward>& t) {
    t.field("panel", &ResultReward::panel).field("label", &ResultReward::label).field("prefix", &ResultReward::prefix).state("shown", &ResultReward::shown);
}
SD_REGISTER_COMPONENT(ResultReward);

void ResultReward::start() {
    if (engine::GameObject* strip = panel.get()) strip->setActive(false);
}

void ResultReward::update() {
    // A reward of 0 also counts as shown, since -1 marks the waiting state.
    if (shown >= 0) return;
    const GameManager* gm = GameManager::instance;
    if (!gm || !gm->isEnd) return;
    const Controller* p = gm->player.get();
    const EnemyController* e = gm->enemy.get();
    const Status* ps = p && p->equipment ? p->equipment->status.get() : nullptr;
    // A win needs the player at 1 hp or more and the enemy at 0 or less. Otherwise shown stays -1
    // and the test runs again next frame.
    if (!ps || !e || !e->stat || ps->currentHp < 1 || e->stat->currentHp > 0) return;  // no win
    shown = SavePlayer::LoadReward(world());  // what the win added to the money
    if (engine::Text* l = label.get()) l->text = prefix + std::to_string(shown);
    if (engine::GameObject* strip = panel.get()) strip->setActive(true);
}
