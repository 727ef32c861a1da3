#pragma once
// The battle camera: follows the player's reference point at a fixed offset, looks at the point
// halfway between the two fighters, and swings that look point toward a hit (the shake).
// It runs on engine time only, so bullet time does not slow it.
#include <string>

#include "core/vocabulary.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class CameraFollow : public engine::Component {
public:
    std::string nameRootPlayer;
    std::string nameRootEnemy;
    engine::Vec3 offset{0, 0, 0};
    engine::Vec3 offsetLookAt{0, 0, 0};
    float damping = 0;
    float maxDamping = 0;

    /// The camera of the running battle scene (set when started; null outside a battle).
    static CameraFollow* instance;

    /// Swings the look point toward `direction` with amplitude |power| for `duration` seconds at
    /// `frequency` radians per second, then eases it back to rest. Running shakes are not stopped.
    void ShakeDirection(DirectionTouch direction, float power, float duration, float frequency);

    void start() override;
    ~CameraFollow() override;
    static void describe(engine::TypeBuilder<CameraFollow>& t);

private:
    engine::Vec3 offsetLookAtRandom{0, 0, 0};
    engine::ObjectRef pointRootPlayer;
    engine::ObjectRef pointRootEnemy;

    /// Finds the two reference points and starts following (called 0.1 s after start).
    void Init();
    engine::Vec3 PointLookAt(engine::Vec3 myPos, engine::Vec3 enemyPos) const;
    void SetCameraRotation();
    void SetCameraPosition();
    engine::Routine UpdateCamera();
    engine::Routine WaitShake(float duration, float frequency);
};
