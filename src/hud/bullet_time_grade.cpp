/*
 * Follows GameManager's isBulletTime and moves the camera's saturation and vignette between their
 * resting and bullet-time values. start() must record the resting values before update() first
 * changes the grade. The sound and pitch react once when the flag flips, while the grade eases
 * over several frames.
 */
#include "hud/bullet_time_grade.h"

#include <algorithm>

#include "combat/game_manager.h"
#include "platform/systems/audio.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "presentation/sound_manager.h"

void BulletTimeGrade::describe(engine::TypeBuilder<BulletTimeGrade>& t) {
    t.field("saturation", &BulletTimeGrade::saturation)
        .field("vignette", &BulletTimeGrade::vignette)
        .field("easeSpeed", &BulletTimeGrade::easeSpeed)
        .field("pitch", &BulletTimeGrade::pitch)
        .field("soundName", &BulletTimeGrade::soundName).names(engine::NameKind::Sound)
        .state("active", &BulletTimeGrade::active);
}
SD_REGISTER_COMPONENT(BulletTimeGrade);

namespace {
// min and max stop the move at the target, so a long frame can't overshoot it.
float toward(float value, float target, float step) {
    return value < target ? std::min(value + step, target) : std::max(value - step, target);
}
}  // namespace

void BulletTimeGrade::start() {
    camera_ = getComponent<engine::Camera>();
    if (!camera_) {
        engine::logError("BulletTimeGrade on \"" + gameObject().path() + "\" needs a Camera on its object");
        return;
    }
    restSaturation_ = camera_->gradeSaturation;
    restVignette_ = camera_->gradeVignette;
}

void BulletTimeGrade::update() {
    const bool open = GameManager::instance && GameManager::instance->isBulletTime;
    if (open != active) {
        active = open;
        auto& audio = world().system<engine::AudioSystem>();
        if (open && SoundManager::instance) SoundManager::instance->PlayingSound(soundName, 1.0f);
        audio.setPitchScale(open ? pitch : 1.0f);
    }
    // Checked after the sound and pitch, which work without a camera.
    if (!camera_) return;
    // Unscaled: an open interstitial freezes the game, not the grade's way back.
    const float step = easeSpeed * world().time().unscaledDeltaTime;
    // Scaling by the full distance gives both values the same duration: from 1 to 0.3 at easeSpeed
    // 6 is 4.2 per second, so a sixth of a second.
    camera_->gradeSaturation = toward(camera_->gradeSaturation, active ? saturation : restSaturation_, step * std::abs(restSaturation_ - saturation));
    camera_->gradeVignette = toward(camera_->gradeVignette, active ? vignette : restVignette_, step * std::abs(restVignette_ - vignette));
}

void BulletTimeGrade::onDestroy() {
    // The pitch scale is held by the audio system, so it would stay lowered if this object went
    // away during bullet time.
    if (active) world().system<engine::AudioSystem>().setPitchScale(1.0f);
}
