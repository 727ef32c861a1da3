#pragma once
// The settings panel, shared by the main menu and the battle's pause screen (the SettingsPanel
// template): sound and music volume sliders, parry cue and vibration toggles, the difficulty (each
// press of its button takes the next one), a reset of the first battle's tutorial, and the picture:
// the 3D view's quality (Auto, High, Low) and the frame rate (60 or 30), each a button that steps
// through its choices. Every change is written to the saved settings at once; opening the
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
    engine::Ref<engine::Text> quality;        // the quality button's label: "AUTO", "HIGH", "LOW"
    engine::Ref<engine::Text> frameRate;      // the frame rate button's label: "60 FPS", "30 FPS"
    engine::Ref<engine::Text> difficulty;     // the saved difficulty's name

    bool isOpen() const { return panel && panel->activeSelf(); }
    /// Shows the panel with the saved settings.
    void ButtonOpen();
    /// Hides the panel (its changes are saved already).
    void ButtonClose();
    void SetSoundVolume(float volume);
    void SetMusicVolume(float volume);
    void SetParryCue(float on);
    void SetVibration(float on);
    /// The next difficulty (Easy, Normal, Hard, Easy, ...), saved; the next battle plays at it.
    void ButtonDifficulty();
    /// The first battle of stage 1 teaches again.
    void ButtonResetTutorial();
    /// Auto, then High, then Low, then Auto again.
    void ButtonQuality();
    /// 60 and 30 frames per second in turn.
    void ButtonFrameRate();

    static void describe(engine::TypeBuilder<SettingsScreen>& t);

private:
    void showSaved();
};
