#include "menus/back_key.h"

#include "platform/scene/world.h"
#include "platform/scene/describe.h"

void BackKey::update() {
    if (used_ || !world().input().takeKeyPress("escape")) return;
    used_ = true;
    if (quit) world().application().quit();
    engine::callBindings(onBack);  // the same calls a tap on the Back button makes
}

void BackKey::describe(engine::TypeBuilder<BackKey>& t) {
    t.field("onBack", &BackKey::onBack).field("quit", &BackKey::quit);
}
SD_REGISTER_COMPONENT(BackKey);
