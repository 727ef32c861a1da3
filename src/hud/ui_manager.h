#pragma once
// The battle HUD: both fighters' hit-point bars and labels, the player's block points, and the
// black cover that fades the scene in at the start and out once the match is decided.
#include <string>

#include "core/match_fade.h"
#include "platform/scene/registry.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

class UIManager : public engine::Component, public MatchFade {
public:
    engine::Ref<engine::Image> hpPlayer;
    engine::Ref<engine::Image> hpEnemy;
    engine::Ref<engine::Text> hpPlayer_Label;
    engine::Ref<engine::Text> hpEnemy_Label;
    engine::Ref<engine::Text> textBlockUI;
    engine::Ref<engine::Image> blackSceen;
    float speedFade = 0;

    /// The HUD of the running battle scene (set when started, with MatchFade::active; null
    /// outside a battle).
    static UIManager* instance;

    /// After `deley` seconds, darkens the screen; at full black shows the interstitial ad and
    /// loads `sceneName` in the same step.
    void FadeBlack(float deley, std::string sceneName) override;

    void start() override;
    void update() override;
    ~UIManager() override;
    static void describe(engine::TypeBuilder<UIManager>& t);

private:
    engine::Routine FadeScreenToWhite();
    engine::Routine FadeScreenToBlack(float deley, std::string sceneName);
};
