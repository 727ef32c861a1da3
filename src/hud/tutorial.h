#pragma once
// The first battle that teaches: the first time the teaching stage is played (and after a reset in
// the settings), short prompts show in the order the duel goes, at the moments they matter: at
// the start that the idle enemy's guard blocks (a blow lands while it swings or is stunned), when
// an attack winds up to dodge (or block, with a shield that has block points left) as the ring
// closes, once the parry cue of a later attack shows to swipe along its sword, and while the enemy
// is stunned to strike. The words are designer data. Each prompt waits for its action, or for its
// moment to pass, or `promptSeconds`; the Skip button ends the tutorial. The prompts change
// nothing of the battle.
// Once every prompt has shown, or on Skip, or when the battle is decided, "Settings.TutorialDone"
// is saved.
#include <string>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class Controller;
class EnemyController;
class ParryCue;

class BattleTutorial : public engine::Component {
public:
    std::string stageName;        // the stage that teaches (the first of the table)
    float promptSeconds = 6;      // a prompt's longest showing
    float readSeconds = 1;        // a prompt's shortest showing, unless a more urgent one replaces it
    engine::ObjectRef panel;      // the prompt's box with the Skip button, hidden between prompts
    engine::Ref<engine::Text> prompt;
    engine::Ref<ParryCue> parryCue;  // the parry prompt shows with it; without one, with the parry window
    std::string slashPrompt = "Guard up: strike as it swings";
    std::string dodgePrompt = "Dodge as the ring closes";
    std::string blockPrompt = "Block as the ring closes";
    std::string parryPrompt = "Parry: swipe along the sword";
    std::string stunPrompt = "Stunned: strike now!";

    enum class Step { Off, Slash, Defend, Parry, Stun };

    void start() override;
    void update() override;
    /// Skip button: ends the tutorial for good.
    void ButtonSkip();

    static void describe(engine::TypeBuilder<BattleTutorial>& t);

private:
    void show(Step step, const std::string& text);
    void hide();
    void finish();
    bool actionDone(const Controller& player, const EnemyController& enemy) const;
    bool parryCueShows(const EnemyController& enemy) const;

    bool running_ = false;
    Step showing_ = Step::Off;
    float shownFor_ = 0;
    bool slashShown_ = false, defendShown_ = false, parryShown_ = false, stunShown_ = false;
    int enemyHpAtShow_ = 0;
    int parriesAtShow_ = 0;
    bool attackAtShow_ = false;  // the enemy's attack pending when the prompt showed
};

SD_ENUM_NAMES(BattleTutorial::Step, "Off", "Slash", "Defend", "Parry", "Stun");
