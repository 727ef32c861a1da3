#include "menus/settings_screen.h"

#include <cmath>

#include "core/game_settings.h"
#include "platform/scene/describe.h"
#include "platform/store/settings_store.h"

void SettingsScreen::showSaved() {
    if (soundVolume) soundVolume->set(static_cast<float>(GameSettings::SoundVolume(world().store())));
    if (musicVolume) musicVolume->set(static_cast<float>(GameSettings::MusicVolume(world().store())));
    if (parryCue) parryCue->set(GameSettings::ParryCue(world().store()));
    if (vibration) vibration->set(GameSettings::Vibration(world().store()));
    if (tutorialState)
        tutorialState->text = GameSettings::TutorialDone(world().store()) ? "Tutorial: done" : "Tutorial: shows in stage 1";
}

void SettingsScreen::ButtonOpen() {
    showSaved();
    if (panel) panel->setActive(true);
}

void SettingsScreen::ButtonClose() {
    if (panel) panel->setActive(false);
}

void SettingsScreen::SetSoundVolume(float volume) { GameSettings::SaveSoundVolume(world().store(), static_cast<int>(std::lround(volume))); }
void SettingsScreen::SetMusicVolume(float volume) { GameSettings::SaveMusicVolume(world().store(), static_cast<int>(std::lround(volume))); }
void SettingsScreen::SetParryCue(float on) { GameSettings::SaveParryCue(world().store(), on != 0); }
void SettingsScreen::SetVibration(float on) { GameSettings::SaveVibration(world().store(), on != 0); }

void SettingsScreen::ButtonResetTutorial() {
    GameSettings::SaveTutorialDone(world().store(), false);
    showSaved();
}

void SettingsScreen::describe(engine::TypeBuilder<SettingsScreen>& t) {
    t.field("panel", &SettingsScreen::panel).required()
        .field("soundVolume", &SettingsScreen::soundVolume)
        .field("musicVolume", &SettingsScreen::musicVolume)
        .field("parryCue", &SettingsScreen::parryCue)
        .field("vibration", &SettingsScreen::vibration)
        .field("tutorialState", &SettingsScreen::tutorialState)
        .op("ButtonOpen", &SettingsScreen::ButtonOpen)
        .op("ButtonClose", &SettingsScreen::ButtonClose)
        .op("SetSoundVolume", &SettingsScreen::SetSoundVolume)
        .op("SetMusicVolume", &SettingsScreen::SetMusicVolume)
        .op("SetParryCue", &SettingsScreen::SetParryCue)
        .op("SetVibration", &SettingsScreen::SetVibration)
        .op("ButtonResetTutorial", &SettingsScreen::ButtonResetTutorial);
}
SD_REGISTER_COMPONENT(SettingsScreen);
