#include "menus/pause_menu.h"

#include "menus/settings_screen.h"
#include "platform/scene/describe.h"
#include "platform/scene/world.h"

void PauseMenu::start() {
    if (pausePanel) pausePanel->setActive(world().paused());
}

void PauseMenu::update() {
    engine::World& w = world();
    // Escape (and a gamepad's B) goes back; P (and Start) pauses and resumes.
    const bool back = w.input().takeKeyPress("escape") || w.input().takeKeyPress("p");
    if (!w.paused()) {
        if (back || w.pauseRequested()) ButtonPause();
        return;
    }
    if (!back) return;
    // Back closes what is on top: the settings panel first, then the pause screen itself.
    if (settings && settings->isOpen()) settings->ButtonClose();
    else ButtonResume();
}

void PauseMenu::ButtonPause() {
    engine::World& w = world();
    // Only an open interstitial sets the engine time scale to 0; its close resumes the game.
    if (w.paused() || w.time().timeScale == 0) return;
    w.pause(gameObject());
    if (pausePanel) pausePanel->setActive(true);
}

void PauseMenu::ButtonResume() {
    if (settings) settings->ButtonClose();
    if (pausePanel) pausePanel->setActive(false);
    world().resume();
}

void PauseMenu::ButtonSettings() {
    if (settings) settings->ButtonOpen();
}

void PauseMenu::ButtonLeave() {
    // A paused frame still performs a requested scene load, and the load ends the pause.
    world().loadScene(sceneLeaveName);
}

void PauseMenu::describe(engine::TypeBuilder<PauseMenu>& t) {
    t.field("pausePanel", &PauseMenu::pausePanel).required()
        .field("settings", &PauseMenu::settings)
        .field("sceneLeaveName", &PauseMenu::sceneLeaveName).required().names(engine::NameKind::Scene)
        .op("ButtonPause", &PauseMenu::ButtonPause)
        .op("ButtonResume", &PauseMenu::ButtonResume)
        .op("ButtonSettings", &PauseMenu::ButtonSettings)
        .op("ButtonLeave", &PauseMenu::ButtonLeave);
}
SD_REGISTER_COMPONENT(PauseMenu);
