/*
 * Feeds the battle's hp and block numbers to the HUD and fades the screen at the start and end of
 * a battle. update() copies the fighters' Status into whichever bars and labels are set. The fades
 * run as routines across frames: start() launches the one that clears the black image, and
 * FadeBlack() the one that covers the screen, asks for an ad and loads the next scene.
 */
#include "hud/ui_manager.h"

#include <charconv>

#include "ads/admob_banner_interstitial.h"
#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "core/vocabulary.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"

UIManager* UIManager::instance = nullptr;

namespace {

// Writes "current/max" into `out` reusing its buffer, so the HUD does not allocate per frame.
void setRatioLabel(engine::Text& label, int current, int max) {
    // Two 32-bit integers and the slash always fit in 24 characters.
    char buffer[32];
    // The limit of 12 leaves space for the slash: a 32-bit int needs at most 11 characters, as in
    // -2147483648.
    char* end = std::to_chars(buffer, buffer + 12, current).ptr;
    *end++ = '/';
    end = std::to_chars(end, buffer + sizeof buffer, max).ptr;
    label.text.assign(buffer, end);
}

void setNumberLabel(engine::Text& label, int value) {
    char buffer[16];
    char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    label.text.assign(buffer, end);
}

// The casts keep the fraction: 45 of 60 hp gives 0.75, where whole-number division would give 0.
void setFill(engine::Image& bar, const Status& s) {
    bar.fillAmount = static_cast<float>(s.currentHp) / static_cast<float>(s.hp);
}

}  // namespace

void UIManager::describe(engine::TypeBuilder<UIManager>& t) {
    t.field("hpPlayer", &UIManager::hpPlayer)
        .field("hpEnemy", &UIManager::hpEnemy)
        .field("hpPlayer_Label", &UIManager::hpPlayer_Label)
        .field("hpEnemy_Label", &UIManager::hpEnemy_Label)
        .field("textBlockUI", &UIManager::textBlockUI)
        .field("blackSceen", &UIManager::blackSceen)
        .field("speedFade", &UIManager::speedFade).positive();
}

void UIManager::start() {
    instance = this;
    active = this;
    startRoutine(FadeScreenToWhite());
}

// Clears a pointer just when it still names this object, so a manager that started later stays
// registered.
UIManager::~UIManager() {
    if (instance == this) instance = nullptr;
    if (active == this) active = nullptr;
}

void UIManager::update() {
    GameManager* manager = GameManager::instance;
    if (!manager) return;
    Controller* player = manager->player.get();
    EnemyController* enemy = manager->enemy.get();
    const Status* p = player ? player->gameObject().getComponent<Status>() : nullptr;
    const Status* e = enemy ? enemy->gameObject().getComponent<Status>() : nullptr;
    if (p && hpPlayer) setFill(*hpPlayer, *p);
    if (e && hpEnemy) setFill(*hpEnemy, *e);
    if (p && hpPlayer_Label) setRatioLabel(*hpPlayer_Label, p->currentHp, p->hp);
    if (e && hpEnemy_Label) setRatioLabel(*hpEnemy_Label, e->currentHp, e->hp);
    if (p && textBlockUI) setNumberLabel(*textBlockUI, p->block);
}

void UIManager::FadeBlack(float deley, std::string sceneName) { startRoutine(FadeScreenToBlack(deley, std::move(sceneName))); }

engine::Routine UIManager::FadeScreenToWhite() {
    if (!blackSceen) co_return;
    blackSceen->gameObject().setAsLastSibling();
    // At speedFade 0.5 a fully black image clears in about 2 seconds. The last step can leave
    // alpha slightly below 0, which also ends the loop.
    while (blackSceen->color.a > 0) {
        blackSceen->color.a -= speedFade * world().time().deltaTime;
        co_await engine::nextFrame();
    }
    blackSceen->gameObject().setAsFirstSibling();
}

// The name is taken by value because the routine outlives the call: a reference could be gone when
// loadScene() uses it after the fade.
engine::Routine UIManager::FadeScreenToBlack(float deley, std::string sceneName) {
    co_await engine::seconds(deley);
    // Without the image the fade is skipped, but the ad and the scene change still follow the
    // delay.
    if (blackSceen) {
        blackSceen->gameObject().setAsLastSibling();
        while (blackSceen->color.a < 1) {
            blackSceen->color.a += speedFade * world().time().deltaTime;
            co_await engine::nextFrame();
        }
    }
    if (AdMobBannerInterstitial::Instance)
        AdMobBannerInterstitial::Instance->ShowBanner();
    else
        engine::logError("No interstitial ad controller is alive; leaving the battle without an ad");
    world().loadScene(sceneName);
}

SD_REGISTER_COMPONENT(UIManager);
