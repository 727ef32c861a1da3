#pragma once
// The parry cue: while the enemy's parry window is open and its attack still has a direction,
// the enemy's blade glows and an on-screen sign shows the swipe that parries the blow: a glyph in
// a label, or a picture (a sword pointing the way to swipe, unlike the evade buttons' arrows). The sign
// obeys the saved setting "Settings.ParryCue" (1 shows it, 0 hides it; default 1), read each time
// a window opens; the glow always shows.
#include <string>
#include <vector>

#include "core/vocabulary.h"
#include "platform/media/mesh.h"
#include "platform/scene/registry.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

class EnemyController;

class ParryCue : public engine::Component {
public:
    /// Scene name of the enemy fighter.
    std::string enemyName = "@Enemy";
    /// The object inside the enemy whose meshes (with their children's) glow: the sword hand.
    std::string bladeObject = "SwordHand";
    /// Emission added to the blade's meshes while the cue shows.
    engine::Color glow{0.9f, 0.75f, 0.25f, 0};
    /// Shown while the cue shows (and the setting allows it); hidden otherwise.
    engine::ObjectRef arrow;
    /// Set to the glyph of the answering swipe.
    engine::Ref<engine::Text> arrowLabel;
    /// The glyph of each swipe, in direction order Up, Down, Left, Right, Up_Left, Up_Right,
    /// Down_Left, Down_Right (needed with arrowLabel).
    std::vector<std::string> arrowGlyphs;
    /// Set to the picture of the answering swipe, from strokeSprites in the same order (needed
    /// with strokeImage).
    engine::Ref<engine::Image> strokeImage;
    std::vector<engine::Sprite> strokeSprites;
    /// The saved key that turns the arrow off (0) or on (any other value).
    std::string settingKey = "Settings.ParryCue";

    /// The cue is showing: the window is open on an attack with a direction.
    bool showing = false;
    /// The swipe the cue shows (Null while hidden).
    DirectionTouch answer = DirectionTouch::Null;

    void start() override;
    void update() override;
    void onDestroy() override;
    static void describe(engine::TypeBuilder<ParryCue>& t);

private:
    struct BladeMesh {
        engine::Ref<engine::MeshRenderer> mesh;
        engine::Color rest;  // its own emission, put back when the cue goes
    };
    void findEnemy();
    void show(DirectionTouch swipe);
    void hide();
    void setGlow(bool on);

    engine::Ref<EnemyController> enemy_;
    std::vector<BladeMesh> blade_;
    bool arrowAllowed_ = true;
};
