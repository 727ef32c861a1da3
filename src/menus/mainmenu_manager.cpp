/*
 * Fills the menu's labels once at start, then watches only Escape in update. The buttons and
 * FadeBlack all start the same routine, which raises the alpha of one shared black image frame by
 * frame and loads the target scene once it is opaque.
 */
#include "menus/mainmenu_manager.h"

#include "core/vocabulary.h"
#include "menus/settings_screen.h"
#include "platform/scene/describe.h"
#include "progress/equipment.h"
#include "progress/save_player.h"

void MainmenuManager::start() { LoadDataDisplay(); }

// The labels are a snapshot: a later change of money or stats stays unseen until this runs again.
// The references are used without null checks, so it relies on them being set, as describe
// requires.
void MainmenuManager::LoadDataDisplay() {
    playerEquipment->LoadEquipment();
    textMoney->text = "$" + std::to_string(SavePlayer::LoadMoney(world()));
    const Status& status = *playerEquipment->status;
    textHP->text = "HP : " + std::to_string(status.hp);
    textAtk->text = "Attack : " + std::to_string(status.attack);
    textDef->text = "Defense : " + std::to_string(status.defense);
    textBlock->text = "Block : " + std::to_string(status.block);
}

void MainmenuManager::update() {
    engine::Input& input = world().input();
    // One press does one thing, the top-most: an open settings panel closes, and the press is
    // taken, so holding the key on does not quit as well.
    if (settings && settings->isOpen() && input.takeKeyPress("escape")) settings->ButtonClose();
    // Held, not just pressed: holding Escape quits even while a fade runs.
    if (input.keyHeld("escape")) world().application().quit();
}

void MainmenuManager::ButtonPlay() { startRoutine(FadeScreenToBlack(0, sceneGamePlayName)); }
void MainmenuManager::ButtonShop() { startRoutine(FadeScreenToBlack(0, SceneShopName)); }
void MainmenuManager::FadeBlack(float deley, std::string sceneName) {
    startRoutine(FadeScreenToBlack(deley, std::move(sceneName)));
}

// The name is taken by value because the routine outlives the call that starts it: its own copy
// lasts through every wait, where a reference could dangle.
engine::Routine MainmenuManager::FadeScreenToBlack(float deley, std::string sceneName) {
    co_await engine::seconds(deley);
    blackSceen->gameObject().setAsLastSibling();
    while (true) {
        // Read afresh every frame: other fades of this menu raise the same alpha.
        engine::Color& c = blackSceen->color;
        // The test comes before the step, so a cover that is already opaque loads the scene
        // without waiting another frame.
        if (c.a >= 1) {
            world().loadScene(sceneName);
            co_return;
        }
        // Scaled by frame time, so the duration does not depend on the frame rate: at speedFade
        // 0.5 a clear cover takes about 2 seconds. Two fades running together each add their step
        // and darken it twice as fast.
        c.a += speedFade * world().time().deltaTime;
        co_await engine::nextFrame();
    }
}

// speedFade has to be positive: at its default of 0 the alpha would never rise and the fade would
// never end. settings is optional, which is why update tests it first.
void MainmenuManager::describe(engine::TypeBuilder<MainmenuManager>& t) {
    t.field("playerEquipment", &MainmenuManager::playerEquipment).required()
        .field("textMoney", &MainmenuManager::textMoney).required()
        .field("textHP", &MainmenuManager::textHP).required()
        .field("textAtk", &MainmenuManager::textAtk).required()
        .field("textDef", &MainmenuManager::textDef).required()
        .field("textBlock", &MainmenuManager::textBlock).required()
        .field("sceneGamePlayName", &MainmenuManager::sceneGamePlayName).required().names(engine::NameKind::Scene)
        .field("SceneShopName", &MainmenuManager::SceneShopName).required().names(engine::NameKind::Scene)
        .field("blackSceen", &MainmenuManager::blackSceen).required()
        .field("speedFade", &MainmenuManager::speedFade).positive()
        .field("settings", &MainmenuManager::settings)
        .op("ButtonPlay", &MainmenuManager::ButtonPlay)
        .op("ButtonShop", &MainmenuManager::ButtonShop);
}
SD_REGISTER_COMPONENT(MainmenuManager);
