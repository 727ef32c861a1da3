/*
 * Runs the teaching prompts as a small state machine beside the battle. start() decides whether it
 * runs at all; update() then hides a prompt that is done and picks the next from what the fighters
 * are doing. show() marks the step as shown and records the hp, parry count and attack of that
 * moment, which actionDone() and the parry choice use later. finish() stops it, hides the panel
 * and saves the done flag.
 */
#include "hud/tutorial.h"

#include <algorithm>

#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "core/game_settings.h"
#include "hud/parry_cue.h"
#include "platform/systems/animation.h"
#include "progress/save_player.h"
#include "platform/scene/describe.h"
#include "platform/store/settings_store.h"

namespace {

// The fighter's animation is in one of its slashes (the enemy's wind-up and blow).
bool slashing(const engine::GameObject& fighter) {
    const auto* animator = fighter.getComponent<engine::Animator>();
    return animator && animator->CurrentStateName().starts_with("Slash_");
}

bool inState(const engine::GameObject& fighter, std::initializer_list<const char*> names) {
    const auto* animator = fighter.getComponent<engine::Animator>();
    if (!animator) return false;
    for (const char* n : names)
        if (animator->IsName(n)) return true;
    return false;
}

constexpr size_t kPromptRoom = 64;  // room for the longest prompt, so a change allocates nothing

}  // namespace

void BattleTutorial::start() {
    // Room for the longest prompt, so changing the prompt mid-battle allocates nothing.
    if (prompt)
        prompt->text.reserve(std::max({kPromptRoom, slashPrompt.size(), dodgePrompt.size(), blockPrompt.size(),
                                       parryPrompt.size(), stunPrompt.size()}));
    // Both must hold: the tutorial is not yet done and the selected stage is the teaching one. The
    // hide() below runs either way, so the panel is also off in battles without a tutorial.
    running_ = !GameSettings::TutorialDone(world().store()) && SavePlayer::LoadCurrentSelectStage(world()) == stageName;
    hide();
    if (running_) show(Step::Slash, slashPrompt);
}

// The step is marked on showing, not on success, so it comes up once even if the player doesn't
// act on it.
void BattleTutorial::show(Step step, const std::string& text) {
    showing_ = step;
    shownFor_ = 0;
    if (prompt) prompt->text = text;
    if (panel) panel->setActive(true);
    switch (step) {
        case Step::Slash: slashShown_ = true; break;
        case Step::Defend: defendShown_ = true; break;
        case Step::Parry: parryShown_ = true; break;
        case Step::Stun: stunShown_ = true; break;
        case Step::Off: break;
    }
    const GameManager* manager = GameManager::instance;
    const EnemyController* enemy = manager ? manager->enemy.get() : nullptr;
    const Controller* player = manager ? manager->player.get() : nullptr;
    // Snapshots let later checks see a change: with countParry 2 now, 3 means a parry since the
    // prompt.
    enemyHpAtShow_ = enemy && enemy->stat ? enemy->stat->currentHp : 0;
    parriesAtShow_ = player ? player->countParry : 0;
    // True when a swing is already under way. The parry prompt waits until this clears, which
    // takes a frame with no prompt and no slash: swing one brings Defend, swing two can bring
    // Parry.
    attackAtShow_ = enemy && slashing(enemy->gameObject());
}

void BattleTutorial::hide() {
    showing_ = Step::Off;
    if (panel) panel->setActive(false);
}

void BattleTutorial::finish() {
    running_ = false;
    hide();
    GameSettings::SaveTutorialDone(world().store(), true);
}

void BattleTutorial::ButtonSkip() {
    // A press while the tutorial isn't running is ignored, so it saves nothing.
    if (running_) finish();
}

// Whether the showing prompt's action happened, or its moment passed.
bool BattleTutorial::actionDone(const Controller& player, const EnemyController& enemy) const {
    const engine::GameObject& body = player.gameObject();
    switch (showing_) {
        case Step::Slash: return player.directionAttack != DirectionTouch::Null;
        case Step::Defend:
            // Either the player dodges or blocks, or the slash is over and there is nothing left
            // to dodge.
            return inState(body, {"EvedeLeft", "EvedeRight", "BlockLoop", "BlockDamage"}) || !slashing(enemy.gameObject());
        case Step::Parry: return player.countParry > parriesAtShow_ || !parryCueShows(enemy);
        // Ends with the stun itself or with the first hit, seen as hp below the snapshot: 80 at
        // showing, 70 now.
        case Step::Stun: return enemy.status != StatusState::Stunt || (enemy.stat && enemy.stat->currentHp < enemyHpAtShow_);
        case Step::Off: return true;
    }
    return true;
}

bool BattleTutorial::parryCueShows(const EnemyController& enemy) const {
    if (const ParryCue* cue = parryCue.get()) return cue->showing;
    return enemy.isBrakeAction && slashing(enemy.gameObject());
}

void BattleTutorial::update() {
    if (!running_) return;
    const GameManager* manager = GameManager::instance;
    const Controller* player = manager ? manager->player.get() : nullptr;
    const EnemyController* enemy = manager ? manager->enemy.get() : nullptr;
    if (!player || !enemy) return;
    // A decided battle ends the tutorial for good, even with prompts not yet seen.
    if (manager->isEnd) {
        finish();
        return;
    }
    if (showing_ != Step::Off) {
        // actionDone() isn't asked before readSeconds, so a state it polls counts from then on,
        // while the hp and parry snapshots also catch earlier changes.
        shownFor_ += world().time().deltaTime;
        // Kept long enough to be read, even when the player acts at once.
        if (shownFor_ >= promptSeconds || (shownFor_ >= readSeconds && actionDone(*player, *enemy))) hide();
    }
    // The moment of each prompt, most urgent first; a later moment replaces the opening prompt.
    const bool attacking = slashing(enemy->gameObject());
    // Tested first because a stun may replace a prompt still showing; stunShown_ keeps it to one
    // time.
    if (!stunShown_ && enemy->status == StatusState::Stunt) {
        show(Step::Stun, stunPrompt);
    } else if (showing_ == Step::Off || showing_ == Step::Slash) {
        if (!defendShown_ && attacking) {
            const Status* stats = player->gameObject().getComponent<Status>();
            // Block points decide the wording: with 0, or no Status, the prompt is to dodge.
            const bool canBlock = stats && stats->block > 0;
            show(Step::Defend, canBlock ? blockPrompt : dodgePrompt);
        } else if (defendShown_ && !parryShown_ && showing_ == Step::Off && attacking && parryCueShows(*enemy) &&
                   !attackAtShow_) {
            show(Step::Parry, parryPrompt);
        }
    }
    // The parry prompt waits for a fresh attack: the one that brought "Dodge!" does not count.
    if (showing_ == Step::Off && !attacking) attackAtShow_ = false;
    // Also needs no prompt on screen, so the last one gets its time before the tutorial closes.
    if (slashShown_ && defendShown_ && parryShown_ && stunShown_ && showing_ == Step::Off) finish();
}

void BattleTutorial::describe(engine::TypeBuilder<BattleTutorial>& t) {
    t.field("stageName", &BattleTutorial::stageName).required()
        .field("promptSeconds", &BattleTutorial::promptSeconds).positive()
        .field("readSeconds", &BattleTutorial::readSeconds).atLeast(0)
        .field("panel", &BattleTutorial::panel).required()
        .field("prompt", &BattleTutorial::prompt).required()
        .field("parryCue", &BattleTutorial::parryCue)
        .field("slashPrompt", &BattleTutorial::slashPrompt).nonEmpty()
        .field("dodgePrompt", &BattleTutorial::dodgePrompt).nonEmpty()
        .field("blockPrompt", &BattleTutorial::blockPrompt).nonEmpty()
        .field("parryPrompt", &BattleTutorial::parryPrompt).nonEmpty()
        .field("stunPrompt", &BattleTutorial::stunPrompt).nonEmpty()
        .state("running", &BattleTutorial::running_)
        .state("showing", &BattleTutorial::showing_)
        .state("slashShown", &BattleTutorial::slashShown_)
        .state("defendShown", &BattleTutorial::defendShown_)
        .state("parryShown", &BattleTutorial::parryShown_)
        .state("stunShown", &BattleTutorial::stunShown_)
        .op("ButtonSkip", &BattleTutorial::ButtonSkip);
}
SD_REGISTER_COMPONENT(BattleTutorial);
