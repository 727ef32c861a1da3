#pragma once
// The main menu: shows the equipped character with its stats and the money, leads to play or to
// the shop through a fade to black, and quits while Escape is held; with the settings panel open,
// Escape closes the panel instead.
#include <string>

#include "platform/scene/registry.h"
#include "platform/systems/ui.h"

class Equipment;
class SettingsScreen;

class MainmenuManager : public engine::Component {
public:
    engine::Ref<Equipment> playerEquipment;
    engine::Ref<engine::Text> textMoney;
    engine::Ref<engine::Text> textHP;
    engine::Ref<engine::Text> textAtk;
    engine::Ref<engine::Text> textDef;
    engine::Ref<engine::Text> textBlock;
    std::string sceneGamePlayName;
    std::string SceneShopName;
    engine::Ref<engine::Image> blackSceen;
    float speedFade = 0;
    engine::Ref<SettingsScreen> settings;  // the settings panel over the menu

    void start() override;
    void update() override;

    /// Play button: fades out to `sceneGamePlayName`.
    void ButtonPlay();
    /// Shop button: fades out to `SceneShopName`.
    void ButtonShop();
    /// Fades out to `sceneName` after `deley` seconds.
    void FadeBlack(float deley, std::string sceneName);

    static void describe(engine::TypeBuilder<MainmenuManager>& t);

private:
    void LoadDataDisplay();
    engine::Routine FadeScreenToBlack(float deley, std::string sceneName);
};
