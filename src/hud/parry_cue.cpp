/*
 * Watches the enemy's parry window and, while it is open, lights the blade and shows the answering
 * swipe. update() finds the enemy first, then compares the window with showing and calls show() or
 * hide() on a change, so a steady frame writes nothing. findEnemy() stores the blade's meshes with
 * their own emission, and setGlow() works from those stored colours. start() reports incomplete
 * setup and reserves text space in advance.
 */
#include "hud/parry_cue.h"

#include <algorithm>

#include "combat/enemy_controller.h"
#include "combat/send_message_with_animation.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"

void ParryCue::describe(engine::TypeBuilder<ParryCue>& t) {
    t.field("enemyName", &ParryCue::enemyName)
        .field("bladeObject", &ParryCue::bladeObject)
        .field("glow", &ParryCue::glow)
        .field("arrow", &ParryCue::arrow)
        .field("arrowLabel", &ParryCue::arrowLabel)
        .field("arrowGlyphs", &ParryCue::arrowGlyphs)
        .field("strokeImage", &ParryCue::strokeImage)
        .field("strokeSprites", &ParryCue::strokeSprites)
        .field("settingKey", &ParryCue::settingKey)
        .state("showing", &ParryCue::showing)
        .state("answer", &ParryCue::answer);
}
SD_REGISTER_COMPONENT(ParryCue);

namespace {

// Searches depth first, so a match deep under an earlier child wins over a later direct child. The
// root itself is not tested; no match gives null.
engine::GameObject* findDescendant(engine::GameObject& root, const std::string& name) {
    for (engine::GameObject* child : root.children()) {
        if (child->name() == name) return child;
        if (engine::GameObject* found = findDescendant(*child, name)) return found;
    }
    return nullptr;
}

void collectMeshes(engine::GameObject& o, std::vector<engine::MeshRenderer*>& out) {
    for (const auto& c : o.components())
        if (auto* mesh = dynamic_cast<engine::MeshRenderer*>(c.get())) out.push_back(mesh);
    for (engine::GameObject* child : o.children()) collectMeshes(*child, out);
}

}  // namespace

void ParryCue::start() {
    if (arrowLabel && arrowGlyphs.size() != 8)
        engine::logError("ParryCue on \"" + gameObject().path() + "\" needs 8 arrowGlyphs, one per direction");
    if (strokeImage && strokeSprites.size() != 8)
        engine::logError("ParryCue on \"" + gameObject().path() + "\" needs 8 strokeSprites, one per direction");
    if (!arrowLabel && !strokeImage)
        engine::logError("ParryCue on \"" + gameObject().path() + "\" has neither an arrowLabel nor a strokeImage to show the swipe");
    if (engine::GameObject* a = arrow.get()) a->setActive(false);
    // Room for the longest picture's name, so that showing a cue mid-battle allocates nothing.
    if (engine::Image* image = strokeImage.get()) {
        size_t longest = image->sprite.name.size();
        for (const engine::Sprite& s : strokeSprites) longest = std::max(longest, s.name.size());
        image->sprite.name.reserve(longest);
    }
    if (engine::Text* label = arrowLabel.get()) {
        size_t longest = label->text.size();
        for (const std::string& g : arrowGlyphs) longest = std::max(longest, g.size());
        label->text.reserve(longest);
    }
    // The store reads a key from its file the first time only: that time is now, not mid-battle.
    world().store().getInt(settingKey, 1);
}

void ParryCue::findEnemy() {
    engine::GameObject* o = world().find(enemyName);
    if (!o) return;
    enemy_ = o->getComponent<EnemyController>();
    if (!enemy_) return;
    // Drops the meshes of an enemy found earlier, so the list holds just the present one's.
    blade_.clear();
    std::vector<engine::MeshRenderer*> meshes;
    if (engine::GameObject* blade = findDescendant(*o, bladeObject)) collectMeshes(*blade, meshes);
    else engine::logError("ParryCue: the enemy \"" + enemyName + "\" has no \"" + bladeObject + "\" to light");
    // rest has to be the mesh's colour without the glow: a lit colour stored here would be put
    // back as the resting one.
    for (engine::MeshRenderer* m : meshes) blade_.push_back({engine::Ref<engine::MeshRenderer>(m), m->emission});
}

void ParryCue::update() {
    // Until the enemy turns up, the search repeats each frame. While enemy_ is set, findEnemy() is
    // not reached, so its error about a missing blade doesn't repeat.
    if (!enemy_) {
        findEnemy();
        if (!enemy_) return;
    }
    const EnemyController& e = *enemy_;
    const bool open = e.isBrakeAction && e.directionAttack != DirectionTouch::Null && e.status != StatusState::Dead;
    if (open) {
        const DirectionTouch swipe = SendMessageWithAnimation::ParryAnswer(e.directionAttack);
        // Shows again when the answer changes inside an open window.
        if (!showing || swipe != answer) show(swipe);
    } else if (showing) {
        hide();
    }
}

void ParryCue::show(DirectionTouch swipe) {
    if (!showing) arrowAllowed_ = world().store().getInt(settingKey, 1) != 0;  // afresh for each window
    showing = true;
    answer = swipe;
    setGlow(true);
    // The enum value less one is the place in both lists: value 1 picks entry 0, value 8 entry 7.
    // An index outside a list leaves the previous glyph or picture in place.
    const int index = static_cast<int>(swipe) - 1;
    if (engine::Text* label = arrowLabel.get(); label && index >= 0 && index < static_cast<int>(arrowGlyphs.size()))
        label->text = arrowGlyphs[static_cast<size_t>(index)];
    if (engine::Image* image = strokeImage.get(); image && index >= 0 && index < static_cast<int>(strokeSprites.size()))
        image->sprite = strokeSprites[static_cast<size_t>(index)];
    if (engine::GameObject* a = arrow.get()) a->setActive(arrowAllowed_);
}

void ParryCue::hide() {
    showing = false;
    answer = DirectionTouch::Null;
    setGlow(false);
    if (engine::GameObject* a = arrow.get()) a->setActive(false);
}

// Adds the glow to the stored colour, not to the current one, so repeated calls while showing
// don't pile up: 0.1 red at rest with 0.9 glow stays at 1.0. Alpha keeps its resting value, and
// meshes that no longer exist are skipped.
void ParryCue::setGlow(bool on) {
    for (BladeMesh& b : blade_)
        if (engine::MeshRenderer* m = b.mesh.get())
            m->emission = on ? engine::Color{b.rest.r + glow.r, b.rest.g + glow.g, b.rest.b + glow.b, b.rest.a} : b.rest;
}

// The meshes belong to the enemy, which can outlive the cue, so they get their own emission back
// here.
void ParryCue::onDestroy() { setGlow(false); }
