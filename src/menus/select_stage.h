#pragma once
// Stage selection: stages unlock one after another as their predecessor is won; pressing an open
// stage stores the enemy, the reward and the stage's name and fades out to the battle.
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class SelectStage : public engine::Component {
public:
    /// One stage of the table, in unlock order.
    struct StageStat {
        std::string stageName;      // also the saved key of its passed flag
        int32_t moneyReward = 0;
        engine::ObjectRef lockObject;
        bool pass = false;          // loaded from the save store when the screen starts
        static void describe(engine::RecordBuilder<StageStat>& r);
    };

    engine::Ref<engine::Image> blackScreen;
    float speedFade = 0;
    std::string sceneBackName;
    std::vector<StageStat> stage;
    static SelectStage* instance;  // the screen started last; null once that screen is gone

    void start() override;
    void onDestroy() override;

    /// Reads every stage's passed flag and shows the lock of every stage whose predecessor is not won.
    void LoadDataStageAndCheckPass();
    /// Stores the reward of every entry named `stageName`; each open one fades out to `sceneName`.
    void LoadScene(const std::string& sceneName, const std::string& stageName);
    /// Back button: fades out to `sceneBackName` without storing a stage.
    void BackScene();

    static void describe(engine::TypeBuilder<SelectStage>& t);

private:
    engine::Routine FadeToBlack(std::string sceneName, std::string stageName);
};

/// One stage button: its stage, the battle scene and the enemy to face.
class SelectStageObject : public engine::Component {
public:
    std::string buttonStageName;
    std::string sceneLoadName;
    int32_t indexEnemy = 0;

    /// Stores the enemy index and forwards the press to the stage selection.
    void LoadScene();

    static void describe(engine::TypeBuilder<SelectStageObject>& t);
};
