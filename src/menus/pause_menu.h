#pragma once
// The battle's pause screen. It sits on the object that stays live while the world is paused
// (the pause canvas): the pause button, Escape (a phone's Back) and the device's pause request
// open it; while it is open nothing else of the scene runs (World::pause). Resume continues the
// battle on the very next frame; Leave battle loads `sceneLeaveName` at once, so the battle
// records no result, pays no reward and shows no interstitial.
#include <string>

#include "platform/scene/registry.h"

class SettingsScreen;

class PauseMenu : public engine::Component {
public:
    engine::ObjectRef pausePanel;          // the Resume / Settings / Leave battle panel, hidden while playing
    engine::Ref<SettingsScreen> settings;  // the settings panel opened from the pause screen, or none
    std::string sceneLeaveName;            // where Leave battle goes

    void start() override;
    void update() override;

    /// Pause button (and Escape, and the device's request): pauses the world and shows the panel.
    /// Does nothing while an interstitial covers the screen: it has stopped the game already.
    void ButtonPause();
    /// Resume button: hides the panel; the battle goes on from the next frame.
    void ButtonResume();
    /// Settings button: opens the settings panel over the pause screen.
    void ButtonSettings();
    /// Leave battle button: back to `sceneLeaveName` with nothing recorded.
    void ButtonLeave();

    static void describe(engine::TypeBuilder<PauseMenu>& t);
};
