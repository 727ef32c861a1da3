#pragma once
// How the match flow leaves a decided battle without knowing the HUD that draws it: the battle
// HUD (hud/) sits above the duel (combat/) and registers itself here while it runs.
#include <string>

class MatchFade {
public:
    /// The fade of the running battle scene (null outside a battle).
    static MatchFade* active;

    /// After `deley` seconds, darkens the screen; at full black shows the interstitial ad and
    /// loads `sceneName` in the same step.
    virtual void FadeBlack(float deley, std::string sceneName) = 0;

protected:
    ~MatchFade() = default;
};
