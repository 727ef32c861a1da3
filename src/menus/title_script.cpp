/*
 * Runs the title screen. awake loads the link addresses, and start adds a warning line if the save
 * or the item catalogue is unusable. The title's appearance is driven by a flag: muestraTitulo
 * raises it, and update then fades the title in, activates the buttons and lowers it again. The
 * other operations play the sound, load the main menu or open one of the loaded addresses.
 */
#include "menus/title_script.h"

#include <filesystem>

#include "platform/systems/audio.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/base/text_escape.h"
#include "platform/store/settings_store.h"
#include "progress/equipment_data.h"

void TitleScript::awake() { loadLinks(); }

void TitleScript::start() { showUnkeptProgress(); }

// A failure here is logged and never stops the title screen: the addresses that could not be read
// keep the value they had.
void TitleScript::loadLinks() {
    // The path serves only the log messages; the asset itself is loaded by name.
    const std::string file = world().assetPath("Resources", LinksAssetName);
    engine::Json links;
    try {
        links = world().loadJsonAsset("Resources", LinksAssetName);
    } catch (const engine::LoadError& e) {
        engine::logError(std::string("TitleScript: the title links cannot be read: ") + e.what());
        return;
    }
    // Valid JSON may still be a list or a number, and the keys below can only be looked up in an
    // object.
    if (!links.is_object()) {
        engine::logError("TitleScript: " + file + ": expected an object of addresses");
        return;
    }
    // Each key stands alone: if urlRate is missing or not a string, that is logged and the other
    // three are still read.
    auto read = [&](const char* key, std::string& out) {
        auto it = links.find(key);
        if (it == links.end() || !it->is_string()) {
            engine::logError("TitleScript: " + file + ": \"" + key + "\" is missing or not a text");
            return;
        }
        out = it->get<std::string>();
    };
    read("urlFacebook", urlFacebook);
    read("urlTwiter", urlTwiter);
    read("urlRate", urlRate);
    read("urlMore", urlMore);
}

// A catalogue that is there but cannot be read (content without items has none, and needs none).
bool TitleScript::catalogueUnreadable() {
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as present
    // and goes on to the readability check. The error code overload reports failures without
    // throwing.
    if (!std::filesystem::exists(std::filesystem::symlink_status(world().assetPath("Resources", "EquipmentDataSetting"), ec))) return false;
    return EquipmentData::Instance(world()).unreadable();
}

// What the player must know before playing, in one line at the top of the title screen (the log
// line alone is seldom seen): a save the game cannot use keeps this run's progress in memory
// only; an item catalogue that cannot be read leaves the fighter without stats.
void TitleScript::showUnkeptProgress() {
    const std::string& why = world().store().unusableReason();
    std::string shown;
    // One message at most: an unusable save takes precedence, and the catalogue is checked only
    // when the save is usable.
    if (!why.empty()) shown = "Progress will not be kept: the save cannot be used (" + engine::shortenedText(why, 160) + ")";
    else if (catalogueUnreadable()) shown = "The item catalogue cannot be read (see the log): the fighter has no stats";
    // The line becomes a child of the title's parent; without a title or a parent there is nowhere
    // to put it, and nothing is shown.
    engine::GameObject* canvas = titulo ? titulo->gameObject().parent() : nullptr;
    if (shown.empty() || !canvas) return;
    engine::GameObject& line = world().createObject("UnkeptProgress", canvas);
    engine::RectTransform& r = line.rect();
    // Anchored along the parent's whole top edge. As the anchors stretch it sideways, the width of
    // -40 is relative: in a parent 800 wide the line is 760, with 20 free on each side. Its height
    // is 40, and it starts 8 below the edge.
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    r.pivot = {0.5f, 1};
    r.anchoredPosition = {0, -8, 0};
    r.sizeDelta = {-40, 40};
    auto& text = line.addComponent<engine::Text>();
    text.text = shown;
    text.fontSize = 20;
    text.color = {1, 0.78f, 0.35f, 1};
}

void TitleScript::update() {
    if (!aparece) return;
    engine::Color& c = titulo->color;
    // At 0.6 per second a fully transparent title takes about 1.7 seconds. The early return means
    // the buttons appear on the frame after the alpha reaches 1, not on the same one.
    if (c.a < 1) {
        c.a += world().time().deltaTime * 0.6f;
        return;
    }
    botones->setActive(true);
    // Lowering the flag makes the buttons' activation happen once per request instead of every
    // frame.
    aparece = false;
}

// Only raises the flag; the work is done in update. If the title is already opaque, the next
// update goes straight to the buttons.
void TitleScript::muestraTitulo() { aparece = true; }

void TitleScript::suena() {
    // Play restarts a source that is still sounding.
    if (auto* source = getComponent<engine::AudioSource>()) source->Play();
}

namespace {
constexpr const char* kMainMenuScene = "Mainmenu";  // the play button's scene, a name the game fixes
}  // namespace

void TitleScript::pulsaplay() { world().loadScene(kMainMenuScene); }

// The field name is used only in the log, to tell which address was refused.
void TitleScript::openLink(const char* field, const std::string& url) {
    if (!world().application().openUrl(url))
        engine::logError(std::string("TitleScript: ") + field + " was not opened: only http:// and https:// addresses are opened");
}

void TitleScript::VeAFacebook() { openLink("urlFacebook", urlFacebook); }
void TitleScript::VeATwiter() { openLink("urlTwiter", urlTwiter); }
void TitleScript::VeARate() { openLink("urlRate", urlRate); }
void TitleScript::VeAMore() { openLink("urlMore", urlMore); }

// The addresses and aparece are registered as state, since this class sets them itself while
// running. The play button's scene is a constant rather than a field, so it is declared separately
// through requests, using the same constant that pulsaplay loads.
void TitleScript::describe(engine::TypeBuilder<TitleScript>& t) {
    t.field("titulo", &TitleScript::titulo).required()
        .field("botones", &TitleScript::botones).required()
        .state("urlFacebook", &TitleScript::urlFacebook)
        .state("urlTwiter", &TitleScript::urlTwiter)
        .state("urlRate", &TitleScript::urlRate)
        .state("urlMore", &TitleScript::urlMore)
        .state("aparece", &TitleScript::aparece)
        .op("muestraTitulo", &TitleScript::muestraTitulo)
        .op("suena", &TitleScript::suena)
        .op("pulsaplay", &TitleScript::pulsaplay)
        .requests(engine::NameKind::Scene, kMainMenuScene)
        .op("VeAFacebook", &TitleScript::VeAFacebook)
        .op("VeATwiter", &TitleScript::VeATwiter)
        .op("VeARate", &TitleScript::VeARate)
        .op("VeAMore", &TitleScript::VeAMore);
}
SD_REGISTER_COMPONENT(TitleScript);
