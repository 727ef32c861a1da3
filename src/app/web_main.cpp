// The game page's entry point. main() mounts the save folder on IndexedDB (IDBFS) and loads it;
// once loaded, the world is made on the heap and the browser drives its frames. The page's script
// (shell/page.js) calls the sd_web_* functions below; the browser tests read sd_web_state().
#include <emscripten.h>

#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/options.h"
#include "app/shown_once.h"
#include "backend/web/storage_sync.h"
#include "backend/web/web_backend.h"
#include "platform/systems/animation.h"
#include "platform/base/log.h"
#include "platform/media/picture.h"
#include "platform/store/settings_store.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

namespace {

constexpr const char* kSaveFolder = "/save";  // IDBFS: copied to IndexedDB by FS.syncfs
constexpr const char* kSaveName = "save.db";
constexpr const char* kSavePath = "/save/save.db";
constexpr const char* kAssetsDir = "/assets";  // the page's data file

struct FingerEvent {
    app::FingerStep step;
    engine::Vec2 at;
};

// Everything one page run owns, on the heap for as long as the page lives.
struct Page {
    app::Options options;
    std::unique_ptr<web::WebBackend> backend;
    std::unique_ptr<engine::World> world;
    std::ostringstream botLines;  // the bot's output, printed a line at a time
    std::unique_ptr<app::Autoplay> bot;
    std::vector<FingerEvent> fingers;  // the bot's finger steps, waiting for the test driver
    web::SyncQueue sync;
    int syncsDone = 0, syncsFailed = 0;
    std::string reply;  // the text handed to JavaScript by the last sd_web_* call
    bool stopped = false;
    bool firstFrameShown = false;
};

Page* page = nullptr;

EM_JS(void, pageStartSync, (), {
    // Copies the save folder to IndexedDB and reports back; never called while one is running.
    FS.syncfs(false, function(err) {
        if (err) console.error("saving to the browser's storage failed: " + err);
        Module._sd_web_sync_done(err ? 0 : 1);
    });
});

EM_JS(void, pageMountSaveFolder, (const char* folder, const char* saveName), {
    const path = UTF8ToString(folder);
    // Records of the browser's storage that are not whole files are kept aside first (page.js);
    // when they cannot be, IndexedDB is left as it is and the game plays in memory.
    const checked = Module.sdPage && Module.sdPage.keepAsideDamagedRecords
        ? Module.sdPage.keepAsideDamagedRecords(path, UTF8ToString(saveName)) : Promise.resolve("");
    checked.then(function(unusable) {
        try { FS.mkdir(path); } catch (e) {}
        if (unusable) return Module.ccall("sd_web_start", null, ["string"], [unusable]);
        FS.mount(IDBFS, {}, path);
        // Loads what IndexedDB holds into the folder before the store opens it.
        FS.syncfs(true, function(err) {
            if (err) console.error("reading the saved game from the browser's storage failed: " + err);
            Module.ccall("sd_web_start", null, ["string"], [""]);
        });
    });
});

EM_JS(void, pageShowError, (const char* text), {
    if (Module.sdPage) Module.sdPage.showError(UTF8ToString(text));
});

EM_JS(void, pageFirstFrame, (), {
    if (Module.sdPage) Module.sdPage.firstFrame();
});

EM_JS(void, pageStopped, (), {
    if (Module.sdPage) Module.sdPage.stopped();
});

void requestSync() {
    if (page && page->sync.request()) pageStartSync();
}

void printBotLines() {
    std::string text = page->botLines.str();
    if (text.empty()) return;
    page->botLines.str("");
    std::cout << text << std::flush;
}

void frame() {
    Page& p = *page;
    if (p.stopped) return;
    if (p.bot) p.bot->tick();
    bool running = p.backend->frame(*p.world);
    if (!p.firstFrameShown) {
        p.firstFrameShown = true;
        pageFirstFrame();
    }
    if (p.bot) printBotLines();
    if (!running || (p.bot && p.bot->stopped())) {
        if (p.bot) {
            p.bot->finish(running ? p.bot->stopReason() : "quit");
            printBotLines();
        }
        p.stopped = true;
        emscripten_cancel_main_loop();
        requestSync();
        pageStopped();
    }
}

nlohmann::json rectJson(const engine::ScreenRect& r) { return {{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}}; }

std::string pathOf(const engine::GameObject& o) {
    std::string path = o.name();
    for (const engine::GameObject* up = o.parent(); up; up = up->parent()) path = up->name() + "/" + path;
    return path;
}

// The colour an image shows where its picture has no shapes: the picture's fill tinted by the
// image's colour, and its alpha (what the page's tests look for inside a button).
nlohmann::json shownColour(const engine::Image& image, const std::string& assetsDir) {
    engine::Color fill{1, 1, 1, 1};
    if (!image.sprite.name.empty()) {
        try {
            fill = engine::loadPicture(assetsDir, image.sprite.name).color;
        } catch (const std::exception&) {
            return nullptr;  // a PNG picture or a broken one: no single colour to expect
        }
    }
    return {fill.r * image.color.r, fill.g * image.color.g, fill.b * image.color.b, fill.a * image.color.a};
}

void collectButtons(const engine::GameObject& o, const engine::World& w, nlohmann::json& out) {
    if (!o.activeSelf()) return;
    if (const auto* button = o.getComponent<engine::Button>(); button && button->interactable) {
        nlohmann::json b = {{"path", pathOf(o)}, {"rect", rectJson(w.system<engine::UiSystem>().screenRect(o))}};
        if (const auto* image = o.getComponent<engine::Image>()) b["shows"] = shownColour(*image, w.assetsDir());
        out.push_back(std::move(b));
    }
    for (const engine::GameObject* child : o.children()) collectButtons(*child, w, out);
}

}  // namespace

extern "C" {

/// The save folder has been read from IndexedDB: opens the store and starts the game. With
/// `unusable` not empty the save is not used (why): the game plays on a store in memory.
EMSCRIPTEN_KEEPALIVE void sd_web_start(const char* unusable) {
    Page& p = *page;
    engine::Log::instance().clear();
    // Error lines that repeat word for word (the banner's retry) reach the console once.
    engine::Log::instance().addSink([shown = std::make_shared<app::ShownOnce>()](const engine::LogLine& l) {
        if (l.level != engine::LogLevel::Error) std::cout << "[log] " << l.text << std::endl;
        else if (shown->first(l.text)) std::cerr << "[error] " << l.text << std::endl;
    });
    engine::BackendOptions backendOptions;
    backendOptions.fps = p.options.fps;
    p.backend = std::make_unique<web::WebBackend>(backendOptions);
    std::string error;
    if (!p.backend->open(error)) {
        engine::logError(error);
        pageShowError(("The game cannot start here: " + error).c_str());
        return;
    }
    engine::WorldConfig config;
    config.assetsDir = kAssetsDir;
    // A damaged save is moved aside in the same folder and a fresh one started, as on desktop.
    if (unusable && *unusable) {
        config.store = engine::SettingsStore::unusable(kSavePath, unusable);
    } else {
        config.store = engine::SettingsStore::open(kSavePath);
        config.store->setAfterCommit(&requestSync);
    }
    app::applyDisplayOptions(p.options, *config.store);
    config.application = p.backend->createApplication();
    config.seed = p.options.seed ? *p.options.seed : static_cast<uint64_t>(emscripten_get_now() * 1000.0);
    config.fps = p.options.fps;
    p.world = std::make_unique<engine::World>(std::move(config));
    p.backend->attach(*p.world);
    if (!p.world->loadSceneNow(p.options.scene)) {
        pageShowError(("The first scene \"" + p.options.scene + "\" cannot be loaded").c_str());
        return;
    }
    // A moved-aside damaged save is copied to IndexedDB at once, with the fresh one.
    requestSync();
    if (p.options.autoplay) {
        app::AutoplaySettings bot;
        bot.reaction = p.options.botReaction.value_or(bot.reaction);
        bot.accuracy = p.options.botAccuracy.value_or(bot.accuracy);
        bot.seed = p.world->random().range(1, 1 << 30);
        // The bot plays through the page's touch events: its finger steps wait for the test
        // driver, which plays them as touches (sd_web_take_fingers).
        bot.finger = [](app::FingerStep step, engine::Vec2 at) { page->fingers.push_back({step, at}); };
        p.bot = std::make_unique<app::Autoplay>(*p.world, bot, p.botLines);
    }
    emscripten_set_main_loop(&frame, 0, false);
}

/// A copy of the save folder to IndexedDB ended (ok: 1, failed: 0).
EMSCRIPTEN_KEEPALIVE void sd_web_sync_done(int ok) {
    if (!page) return;
    (ok ? page->syncsDone : page->syncsFailed)++;
    if (page->sync.finished()) pageStartSync();
}

/// The page is being hidden or left: copy the save now.
EMSCRIPTEN_KEEPALIVE void sd_web_page_hidden(int hidden) {
    if (!page || !page->backend) return;
    page->backend->setHidden(hidden != 0);
    if (hidden) requestSync();
}

/// The phone's Back popped the page's history entry.
EMSCRIPTEN_KEEPALIVE void sd_web_back() {
    if (page && page->backend) page->backend->back();
}

/// The game's state as JSON, for the page's tests.
EMSCRIPTEN_KEEPALIVE const char* sd_web_state() {
    nlohmann::json s;
    if (!page || !page->world) {
        s["ready"] = false;
    } else {
        Page& p = *page;
        engine::World& w = *p.world;
        const web::PageState& ps = p.backend->page();
        s["ready"] = true;
        s["scene"] = w.activeSceneName();
        s["steps"] = p.backend->steps();
        s["time"] = w.time().unscaledTime;
        s["hidden"] = ps.hidden;
        s["portrait"] = ps.portrait;
        s["contextLost"] = ps.contextLost;
        s["stopped"] = p.stopped;
        s["paused"] = w.paused();
        s["width"] = p.backend->drawableWidth();
        s["height"] = p.backend->drawableHeight();
        s["dpr"] = p.backend->devicePixelRatio();
        s["renderScale"] = p.backend->renderScale();
        s["bufferRatio"] = p.backend->bufferRatio();
        s["drawCalls"] = p.backend->lastFrameStats().drawCalls;
        s["unusableSave"] = w.store().unusableReason();
        s["syncs"] = {{"done", p.syncsDone}, {"failed", p.syncsFailed}, {"running", p.sync.running()}, {"queued", p.sync.queued()}};
        nlohmann::json buttons = nlohmann::json::array();
        for (const engine::GameObject* root : w.roots()) collectButtons(*root, w, buttons);
        s["buttons"] = std::move(buttons);
        // The control under the focus ring of keys and gamepads, if it shows.
        const engine::Selectable* focused = w.system<engine::UiSystem>().focusedControl();
        s["focus"] = focused ? nlohmann::json(pathOf(focused->gameObject())) : nlohmann::json(nullptr);
        nlohmann::json save = nlohmann::json::object();
        for (const auto& e : w.store().all()) save[e.key] = e.isText ? nlohmann::json(e.textValue) : nlohmann::json(e.intValue);
        s["save"] = std::move(save);
        // The fighters' animation states in a battle ("Idle", a slash, ...).
        for (const auto& [key, name] : {std::pair{"player", "@Player"}, std::pair{"enemy", "@Enemy"}})
            if (const engine::GameObject* o = w.find(name))
                if (const auto* animator = o->getComponent<engine::Animator>()) s["fighters"][key] = animator->CurrentStateName();
        if (p.bot) s["bot"] = {{"stopped", p.bot->stopped()}, {"reason", p.bot->stopReason()}};
    }
    page->reply = s.dump();
    return page->reply.c_str();
}

/// The bot's finger steps since the last call, as JSON [[step, x, y], ...] with step "down",
/// "move" or "up" and x, y in drawing-buffer pixels from the bottom left.
EMSCRIPTEN_KEEPALIVE const char* sd_web_take_fingers() {
    nlohmann::json out = nlohmann::json::array();
    for (const FingerEvent& f : page->fingers) {
        const char* step = f.step == app::FingerStep::Down ? "down" : f.step == app::FingerStep::Move ? "move" : "up";
        out.push_back({step, f.at.x, f.at.y});
    }
    page->fingers.clear();
    page->reply = out.dump();
    return page->reply.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    page = new Page();  // lives as long as the page
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    if (!app::parseOptions(args, page->options, error)) {
        std::cerr << "sword-duel: " << error << std::endl;
        pageShowError(("Bad page address: " + error).c_str());
        return 0;
    }
    pageMountSaveFolder(kSaveFolder, kSaveName);
    return 0;
}
