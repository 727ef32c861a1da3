#pragma once
// Bullet time as it looks and sounds: while the battle's bullet-time window is open the camera
// on this object greys and darkens toward its edges (its colour grade eases in and out), a sound
// marks the window opening, and every sound played at a point during it plays at a lower pitch.
#include <string>

#include "platform/systems/camera.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class BulletTimeGrade : public engine::Component {
public:
    /// The grade while bullet time lasts (the camera's own values otherwise).
    float saturation = 0.3f;
    float vignette = 0.7f;
    /// How fast the grade moves toward its target, in full swings per second of unscaled time.
    float easeSpeed = 6;
    /// The pitch factor of sounds played during bullet time.
    float pitch = 0.6f;
    /// Played through the battle's sound registry as the window opens.
    std::string soundName = "Bullet Time";

    /// The window is open (as last seen).
    bool active = false;

    void start() override;
    void update() override;
    void onDestroy() override;
    static void describe(engine::TypeBuilder<BulletTimeGrade>& t);

private:
    engine::Camera* camera_ = nullptr;
    float restSaturation_ = 1, restVignette_ = 0;
};
