#include "presentation/camera_follow.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/describe.h"

CameraFollow* CameraFollow::instance = nullptr;

namespace {
float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
}  // namespace

void CameraFollow::describe(engine::TypeBuilder<CameraFollow>& t) {
    t.field("nameRootPlayer", &CameraFollow::nameRootPlayer).required()
        .field("nameRootEnemy", &CameraFollow::nameRootEnemy).required()
        .field("offset", &CameraFollow::offset)
        .field("offsetLookAt", &CameraFollow::offsetLookAt)
        .field("damping", &CameraFollow::damping).positive()
        .field("maxDamping", &CameraFollow::maxDamping).positive()
        .state("offsetLookAtRandom", &CameraFollow::offsetLookAtRandom)
        .op("Init", &CameraFollow::Init);
}

void CameraFollow::start() {
    // The fighters are spawned by the battle manager's start; a short wait makes the look-up
    // independent of the order in which the scene's components start.
    invoke("Init", 0.1f);
    instance = this;
}

CameraFollow::~CameraFollow() {
    if (instance == this) instance = nullptr;
}

void CameraFollow::Init() {
    pointRootPlayer = world().find(nameRootPlayer);
    pointRootEnemy = world().find(nameRootEnemy);
    startRoutine(UpdateCamera());
}

engine::Vec3 CameraFollow::PointLookAt(engine::Vec3 myPos, engine::Vec3 enemyPos) const { return (myPos + enemyPos) * 0.5f; }

void CameraFollow::SetCameraRotation() {
    engine::GameObject& camera = gameObject();
    engine::Vec3 look = PointLookAt(pointRootPlayer->position(), pointRootEnemy->position()) + offsetLookAt;
    engine::Quat target = engine::lookRotation(look - camera.position(), engine::Vec3(0, 1, 0));
    float dt = world().time().deltaTime;
    camera.setRotation(engine::slerp(camera.rotation(), target, clamp01(damping * dt)));
}

void CameraFollow::SetCameraPosition() {
    engine::GameObject& camera = gameObject();
    const engine::Time& time = world().time();
    damping = damping + (maxDamping - damping) * clamp01(time.deltaTime);
    float k = clamp01(damping * time.smoothDeltaTime);
    engine::Vec3 c = camera.position();
    camera.setPosition(c + (pointRootPlayer->position() + offset - c) * k);
}

engine::Routine CameraFollow::UpdateCamera() {
    // Tested once: a camera that missed either fighter stays where the scene put it.
    bool isWorking = pointRootEnemy && pointRootPlayer;
    if (!isWorking) co_return;
    while (true) {
        // A fighter destroyed mid-battle stops the camera instead of reading a dead object.
        if (!pointRootPlayer || !pointRootEnemy) co_return;
        SetCameraRotation();
        SetCameraPosition();
        co_await engine::nextFrame();
    }
}

void CameraFollow::ShakeDirection(DirectionTouch direction, float power, float duration, float frequency) {
    float m = std::fabs(power);
    switch (direction) {
        case DirectionTouch::Up: offsetLookAtRandom.y = m; break;
        case DirectionTouch::Down: offsetLookAtRandom.y = -m; break;
        case DirectionTouch::Left: offsetLookAtRandom.x = m; break;
        case DirectionTouch::Right: offsetLookAtRandom.x = -m; break;
        case DirectionTouch::Up_Left: offsetLookAtRandom = {0.5f * m, 0.5f * m, offsetLookAtRandom.z}; break;
        case DirectionTouch::Up_Right: offsetLookAtRandom = {-0.5f * m, 0.5f * m, offsetLookAtRandom.z}; break;
        case DirectionTouch::Down_Left: offsetLookAtRandom = {0.5f * m, -0.5f * m, offsetLookAtRandom.z}; break;
        case DirectionTouch::Down_Right: offsetLookAtRandom = {-0.5f * m, -0.5f * m, offsetLookAtRandom.z}; break;
        default: break;  // Null and unknown values keep the last amplitude
    }
    startRoutine(WaitShake(duration, frequency));
}

engine::Routine CameraFollow::WaitShake(float duration, float frequency) {
    float count = 0;
    float countSin = 0;
    // Swing: the look point follows a sine toward the side of the hit.
    while (count < duration) {
        float dt = world().time().deltaTime;
        countSin += frequency * dt;
        float s = engine::sinf32(countSin);
        offsetLookAt.x = offsetLookAtRandom.x * s;
        offsetLookAt.y = offsetLookAtRandom.y * s;
        count += dt;
        co_await engine::nextFrame();
    }
    // Return: ease every axis back to rest, snapping once close.
    while (glm::dot(offsetLookAt, offsetLookAt) >= 1e-10f) {
        float k = clamp01(damping * 0.25f * world().time().deltaTime);
        offsetLookAt = offsetLookAt + (engine::Vec3(0, 0, 0) - offsetLookAt) * k;
        if (glm::length(offsetLookAt) < 0.02f) offsetLookAt = engine::Vec3(0, 0, 0);
        co_await engine::nextFrame();
    }
}

SD_REGISTER_COMPONENT(CameraFollow);
