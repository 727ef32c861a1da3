#pragma once
// The battle scene's manager: spawns the two fighters chosen in the save store, keeps the game
// time scale (bullet time), and decides the match once one side has fallen.
#include <string>
#include <vector>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

class Controller;
class EnemyController;

class GameManager : public engine::Component {
public:
    /// The manager of the running battle scene (set when started; null outside a battle).
    static GameManager* instance;
    /// The game time scale: 1 normally, 0.1 during bullet time; multiplies the fighters'
    /// animation speed only. 0 until the first step of the scale routine.
    float scaleTimeInGame = 0;
    /// True while a bullet-time window is open.
    bool isBulletTime = false;

    std::string backToSceneName;
    /// True once the outcome is decided.
    bool isEnd = false;
    engine::ObjectRef player_Start_Position;
    engine::ObjectRef enemy_Start_Position;
    std::vector<engine::TemplateRef> playerList;
    std::vector<engine::TemplateRef> enemyList;
    /// The spawned fighters ("@Player" and "@Enemy").
    engine::Ref<Controller> player;
    engine::Ref<EnemyController> enemy;
    engine::Ref<engine::Image> imgFin;
    engine::Sprite youwin;
    engine::Sprite youlose;

    /// Opens, or reopens, the bullet-time window: it closes `duration` seconds of engine time from now.
    void ActiveBulletTime(float duration);
    /// The per-frame outcome test (started by the set-up routine).
    engine::Routine CheckWinOrLose();

    void start() override;
    ~GameManager() override;
    static void describe(engine::TypeBuilder<GameManager>& t);

private:
    engine::Routine InitUnit();
    engine::Routine UpdateTime();
    engine::Routine WaitBulletTime(float duration);
    /// The saved index, or 0 with an error line when it is outside `list`.
    static int checkedIndex(int index, const std::vector<engine::TemplateRef>& list, const char* listName,
                            const char* key);
    void spawnFighters();
    void decide(bool playerWon);

    engine::RoutineHandle lastBulletTime_;
};
