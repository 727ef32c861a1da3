/*
 * Both components read the save once, in start, to decide whether their object shows. After that
 * only ChooseDifficulty changes anything here: it saves the choice and hides the panel.
 */
#include "menus/difficulty_offer.h"

#include <cmath>

#include "core/game_settings.h"
#include "menus/select_stage.h"
#include "platform/scene/describe.h"
#include "progress/save_player.h"

void DifficultyOffer::start() {
    if (panel) panel->setActive(!GameSettings::DifficultyChosen(world().store()));
}

void DifficultyOffer::ChooseDifficulty(float index) {
    // The index arrives as a float. Rounding before the cast turns 1.9999 into 2, where a bare
    // cast would give 1.
    GameSettings::SaveDifficulty(world().store(), static_cast<int>(std::lround(index)));
    if (panel) panel->setActive(false);
}

void DifficultyOffer::describe(engine::TypeBuilder<DifficultyOffer>& t) {
    t.field("panel", &DifficultyOffer::panel).required().op("ChooseDifficulty", &DifficultyOffer::ChooseDifficulty);
}
SD_REGISTER_COMPONENT(DifficultyOffer);

void StageBeatenMark::start() {
    const auto* stage = getComponent<SelectStageObject>();
    // Without a SelectStageObject on this object the mark is hidden; the test of stage also guards
    // the read of its name.
    if (engine::GameObject* m = mark.get())
        m->setActive(stage && SavePlayer::LoadStagePass(world(), stage->buttonStageName) == 1);
}

void StageBeatenMark::describe(engine::TypeBuilder<StageBeatenMark>& t) {
    t.field("mark", &StageBeatenMark::mark).required();
}
SD_REGISTER_COMPONENT(StageBeatenMark);
