#pragma once
// The settings panel, shared by the main menu and the battle's pause screen (the SettingsPanel
// template): sound and music volume sliders, parry cue and vibration toggles, and a reset of the
// first battle's tutorial. Every change is written to the saved settings at once; opening the
// panel reads them afresh.
#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class SettingsScreen : public engine::Component {
public:
    engine::ObjectRef panel;  // shown while open
    engine::Ref<engine::Slider> soundVolume;
    engine::Ref<engine::Slider> musicVolume;
    engine::Ref<engine::Toggle> parryCue;
    engine::Ref<engine::Toggle> vibration;
    engine::Ref<engine::Text> tutorialState;  // whether the tutorial will show again

    bool isOpen() const { return panel && panel->activeSelf(); }
    /// Shows the panel with the saved settings.
    void ButtonOpen();
    /// Hides the panel (its changes are saved already).
    void ButtonClose();
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    void SetParryCue(float on);
    void SetVibration(float on);
    /// The first battle of stage 1 teaches again.
    void ButtonResetTutorial();

    static void describe(engine::TypeBuilder<SettingsScreen>& t);

private:
    void showSaved();
};
