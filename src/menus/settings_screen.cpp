/*
 * Connects the panel's controls to the saved settings and keeps no copy of any value itself. Each
 * handler writes straight to the store; the button handlers then call showSaved, which reads
 * everything back into the controls and labels. The slider and toggle handlers only save.
 */
#include "menus/settings_screen.h"

#include <cmath>

#include "core/game_settings.h"
#include "platform/scene/describe.h"
#include "platform/store/settings_store.h"
#include "platform/store/display_settings.h"

// Each control is tested because all of them are optional: a panel may leave some out and the rest
// still work.
void SettingsScreen::showSaved() {
    if (soundVolume) soundVolume->set(static_cast<float>(GameSettings::SoundVolume(world().store())));
    if (musicVolume) musicVolume->set(static_cast<float>(GameSettings::MusicVolume(world().store())));
    if (parryCue) parryCue->set(GameSettings::ParryCue(world().store()));
    if (vibration) vibration->set(GameSettings::Vibration(world().store()));
    if (tutorialState)
        tutorialState->text = GameSettings::TutorialDone(world().store()) ? "Tutorial: done" : "Tutorial: shows in stage 1";
    // Indexed by the numeric value of Quality, so the order must match that enum. A further
    // quality needs a label here and a larger modulus in ButtonQuality, or the index would run
    // past the array.
    static constexpr const char* kQualityLabels[] = {"AUTO", "HIGH", "LOW"};
    if (quality) quality->text = kQualityLabels[static_cast<int>(engine::display::quality(world().store()))];
    // Any rate other than 30 is labelled 60 FPS.
    if (frameRate) frameRate->text = engine::display::frameRate(world().store()) == 30 ? "30 FPS" : "60 FPS";
    if (difficulty) difficulty->text = GameSettings::kDifficultyNames[GameSettings::Difficulty(world().store())];
}

// The controls are refreshed before the panel is shown, so it never opens on values from an
// earlier visit.
void SettingsScreen::ButtonOpen() {
    showSaved();
    if (panel) panel->setActive(true);
}

// May be called on a panel that is already closed: PauseMenu::ButtonResume does so without asking
// isOpen.
void SettingsScreen::ButtonClose() {
    if (panel) panel->setActive(false);
}

// Sliders deliver floats but volumes are saved as whole numbers, so the value is rounded to the
// nearest: 49.6 is stored as 50.
void SettingsScreen::SetSoundVolume(float volume) { GameSettings::SaveSoundVolume(world().store(), static_cast<int>(std::lround(volume))); }
void SettingsScreen::SetMusicVolume(float volume) { GameSettings::SaveMusicVolume(world().store(), static_cast<int>(std::lround(volume))); }
// A toggle's state arrives as a float too: 0 is off, anything else is on.
void SettingsScreen::SetParryCue(float on) { GameSettings::SaveParryCue(world().store(), on != 0); }
void SettingsScreen::SetVibration(float on) { GameSettings::SaveVibration(world().store(), on != 0); }

void SettingsScreen::ButtonDifficulty() {
    // The remainder wraps the last difficulty round to the first: with three levels, Hard is 2,
    // and (2 + 1) % 3 gives 0, Easy.
    GameSettings::SaveDifficulty(world().store(), (GameSettings::Difficulty(world().store()) + 1) % GameSettings::kDifficultyCount);
    showSaved();
}

void SettingsScreen::ButtonResetTutorial() {
    // Clears the saved flag only; the label then changes to say that the tutorial shows in stage
    // 1.
    GameSettings::SaveTutorialDone(world().store(), false);
    showSaved();
}

void SettingsScreen::ButtonQuality() {
    // Steps 0, 1, 2 and back to 0; the 3 is the number of entries in kQualityLabels.
    const int next = (static_cast<int>(engine::display::quality(world().store())) + 1) % 3;
    engine::display::saveQuality(world().store(), static_cast<engine::display::Quality>(next));
    showSaved();
}

void SettingsScreen::ButtonFrameRate() {
    // Only a saved 60 leads to 30; any other value leads to 60.
    engine::display::saveFrameRate(world().store(), engine::display::frameRate(world().store()) == 60 ? 30 : 60);
    showSaved();
}

// Only the panel is required, matching the null checks in showSaved.
void SettingsScreen::describe(engine::TypeBuilder<SettingsScreen>& t) {
    t.field("panel", &SettingsScreen::panel).required()
        .field("soundVolume", &SettingsScreen::soundVolume)
        .field("musicVolume", &SettingsScreen::musicVolume)
        .field("parryCue", &SettingsScreen::parryCue)
        .field("vibration", &SettingsScreen::vibration)
        .field("tutorialState", &SettingsScreen::tutorialState)
        .field("quality", &SettingsScreen::quality)
        .field("frameRate", &SettingsScreen::frameRate)
        .field("difficulty", &SettingsScreen::difficulty)
        .op("ButtonOpen", &SettingsScreen::ButtonOpen)
        .op("ButtonClose", &SettingsScreen::ButtonClose)
        .op("SetSoundVolume", &SettingsScreen::SetSoundVolume)
        .op("SetMusicVolume", &SettingsScreen::SetMusicVolume)
        .op("SetParryCue", &SettingsScreen::SetParryCue)
        .op("SetVibration", &SettingsScreen::SetVibration)
        .op("ButtonDifficulty", &SettingsScreen::ButtonDifficulty)
        .op("ButtonResetTutorial", &SettingsScreen::ButtonResetTutorial)
        .op("ButtonQuality", &SettingsScreen::ButtonQuality)
        .op("ButtonFrameRate", &SettingsScreen::ButtonFrameRate);
}
SD_REGISTER_COMPONENT(SettingsScreen);
