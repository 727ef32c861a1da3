#include "platform/scene/scene_preparer.h"

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/scene/template.h"
#include "platform/scene/world.h"

namespace engine {

namespace {

// A text that could be an asset's name (no path, no spaces): only those are looked up.
bool assetLike(std::string_view s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

}  // namespace

std::string ScenePreparer::workKey(Work::Kind kind, std::string_view name) {
    return (kind == Work::Kind::Template ? "t:" : "c:") + std::string(name);
}

// The preparation hooks' requests, for the scene being prepared.
class ScenePreparer::Hooks final : public ScenePreparation {
public:
    Hooks(ScenePreparer& p, const std::string& scene) : p_(p), scene_(scene) {}
    void pool(std::string_view templateName, int copies) override {
        if (!assetLike(templateName) || copies <= 0) return;
        std::string key = "p:" + scene_ + ":" + std::string(templateName);
        if (!p_.queued_.insert(key).second) return;
        p_.work_.push_back({Work::Kind::Pool, std::string(templateName), scene_, copies});
    }

private:
    ScenePreparer& p_;
    const std::string& scene_;
};

void ScenePreparer::prepare(const std::string& scene) {
    if (!assetLike(scene) || !queued_.insert("s:" + scene).second) return;
    work_.push_back({Work::Kind::Scene, scene, scene, 0});
}

void ScenePreparer::sceneLoaded(const std::string& scene) {
    restFrames_ = 1;
    // Its copies are now the scene's own and go with it; the next visit prepares them again.
    // Parsed files stay in the world's caches, so they are not queued again.
    // Work left for it is dropped (the scene reads what it needs itself), and may be queued again.
    queued_.erase("s:" + scene);
    const std::string pools = "p:" + scene + ":";
    std::erase_if(queued_, [&pools](const std::string& k) { return k.starts_with(pools); });
    std::erase_if(work_, [this, &scene](const Work& w) {
        if (w.scene != scene) return false;
        if (w.kind == Work::Kind::Template || w.kind == Work::Kind::Controller) queued_.erase(workKey(w.kind, w.name));
        return true;
    });
}

void ScenePreparer::step() {
    if (restFrames_ > 0) {  // a scene's first frame starts all of it: no reading ahead there
        --restFrames_;
        return;
    }
    uintmax_t done = 0;
    while (!work_.empty() && done < kBytesPerFrame) {
        const Work w = std::move(work_.front());
        work_.pop_front();
        done += std::max<uintmax_t>(run(w), 1);
    }
}

uintmax_t ScenePreparer::fileSize(std::string_view folder, std::string_view name) const {
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(world_.assetPath(folder, name), ec);
    return ec ? 0 : size;
}

namespace {
ScenePreparer::ControllerLoader& controllerLoader() {
    static ScenePreparer::ControllerLoader load = nullptr;
    return load;
}
}  // namespace

void ScenePreparer::setControllerLoader(ControllerLoader load) { controllerLoader() = load; }

uintmax_t ScenePreparer::run(const Work& w) {
    // Faults are not reported here: the scene's own load meets them again and reports them there.
    try {
        switch (w.kind) {
            case Work::Kind::Scene: {
                std::shared_ptr<const Json> scene = world_.sceneJson(w.name);
                scan((*scene)["objects"], w.scene);
                return fileSize("scenes", w.name);
            }
            case Work::Kind::Template: {
                TemplateRef t = world_.loadTemplate(w.name);
                scan(t->root(), w.scene);
                return fileSize("templates", w.name);
            }
            case Work::Kind::Controller:
                if (ControllerLoader load = controllerLoader()) load(world_, w.name);
                return fileSize("animation", w.name);
            case Work::Kind::Pool:
                world_.prewarmPoolFor(world_.loadTemplate(w.name), w.copies, w.scene);
                return fileSize("templates", w.name) * static_cast<uintmax_t>(w.copies);
        }
    } catch (const std::exception&) {
    }
    return 0;
}

void ScenePreparer::queueAsset(Work::Kind kind, std::string_view name, const std::string& scene) {
    if (!assetLike(name)) return;
    const char* folder = kind == Work::Kind::Template ? "templates" : "animation";
    // Every text is looked up once: what names no such file is remembered as well.
    if (!queued_.insert(workKey(kind, name)).second) return;
    std::error_code ec;
    if (std::filesystem::is_regular_file(world_.assetPath(folder, name), ec)) work_.push_back({kind, std::string(name), scene, 0});
}

// Queues what the JSON names: nested templates, and texts naming a template or a controller
// (fighter lists, an animator's controller); and runs the preparation hooks of its components.
void ScenePreparer::scan(const Json& j, const std::string& scene) {
    if (j.is_object()) {
        if (auto type = j.find("type"); type != j.end() && type->is_string())
            if (const ComponentType* t = Registry::global().find(type->get_ref<const std::string&>()); t && t->prepare) {
                Hooks hooks(*this, scene);
                t->prepare(j, hooks);
            }
        for (auto it = j.begin(); it != j.end(); ++it) scan(it.value(), scene);
    } else if (j.is_array()) {
        for (const Json& e : j) scan(e, scene);
    } else if (j.is_string()) {
        const std::string& s = j.get_ref<const std::string&>();
        if (!assetLike(s)) return;
        queueAsset(Work::Kind::Template, s, scene);
        queueAsset(Work::Kind::Controller, s, scene);
    }
}

}  // namespace engine
