#pragma once
// The difficulty offered once, before the first battle: the panel shows on the stage selection
// until a difficulty is picked (here or in the settings); each of its buttons calls
// ChooseDifficulty with its level's index (0 Easy, 1 Normal, 2 Hard), which saves it.
#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class DifficultyOffer : public engine::Component {
public:
    engine::ObjectRef panel;  // covers the stage buttons while it shows

    void start() override;
    void ChooseDifficulty(float index);
    static void describe(engine::TypeBuilder<DifficultyOffer>& t);
};

/// A stage button's mark of a beaten stage: shown when the stage of the SelectStageObject on the
/// same object is saved as passed.
class StageBeatenMark : public engine::Component {
public:
    engine::ObjectRef mark;

    void start() override;
    static void describe(engine::TypeBuilder<StageBeatenMark>& t);
};
