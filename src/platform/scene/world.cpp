#include "platform/scene/world.h"

#include "platform/store/settings_store.h"

#include "platform/base/read_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <type_traits>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/base/prefetch.h"
#include "platform/scene/scene_preparer.h"
#include "platform/scene/scheduler.h"
#include "platform/scene/template.h"

namespace engine {

namespace {
constexpr double kTimeEpsilon = 1e-6;

bool safeAssetName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

// Raises one of the world's flags for a scope, and lowers it also when a callback throws.
class RaisedFlag {
public:
    explicit RaisedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RaisedFlag() { flag_ = false; }
    RaisedFlag(const RaisedFlag&) = delete;
    RaisedFlag& operator=(const RaisedFlag&) = delete;

private:
    bool& flag_;
};
}  // namespace

std::vector<SystemRegistration>& systemRegistrations() {
    static std::vector<SystemRegistration> r;
    return r;
}

WorldConfig::WorldConfig() = default;
WorldConfig::WorldConfig(WorldConfig&&) noexcept = default;
WorldConfig& WorldConfig::operator=(WorldConfig&&) noexcept = default;
WorldConfig::~WorldConfig() = default;

World::World(WorldConfig config)
    : store_(std::move(config.store)),
      application_(std::move(config.application)),
      random_(config.seed),
      effectsRandom_(config.seed ^ 0x9E3779B97F4A7C15ull),
      assetsDir_(std::move(config.assetsDir)),
      scheduler_(std::make_unique<Scheduler>()),
      preparer_(std::make_unique<ScenePreparer>(*this)) {
    if (!store_) store_ = SettingsStore::inMemory();
    if (!application_) application_ = std::make_unique<Application>();
    setFps(config.fps);
    slots_.reserve(256);
    // Room for what a busy scene keeps pending, so steady frames do not grow these lists.
    delayedDestroys_.reserve(64);
    delayedCalls_.reserve(64);
    for (auto& reg : systemRegistrations()) {
        auto s = reg.create();
        s->world_ = this;
        systemByType_[reg.type] = s.get();
        systems_.push_back(std::move(s));
    }
}

World::~World() {
    for (auto* r : std::vector<GameObject*>(roots_))
        if (!r->destroyed_) destroyNow(*r);
    for (auto& [t, pool] : pools_) pool.builtFor.clear();
    destroyParked();
    flushDestroyed();
    scheduler_.reset();
    systems_.clear();
}

size_t World::routineCount() const { return scheduler_->size(); }

void World::setFps(int fps) { fixedDelta_ = 1.0f / static_cast<float>(std::max(1, fps)); }

// --- frame -------------------------------------------------------------------------------------

void World::step() { step(fixedDelta_); }

void World::step(float realDelta) {
    if (frameObserver_) frameObserver_->frameBegins(*this);
    // Until the frame's scene load (loadPendingScene), a scene load only waits for the frame's end.
    const RaisedFlag frameRunning(frameRunning_);
    sceneLoadedThisFrame_ = false;
    pauseRequested_ = pauseRequestPending_;
    pauseRequestPending_ = false;
    pausedFrame_ = paused();
    if (pausedFrame_) {
        stepPaused();
        return;
    }
    time_.frameCount++;
    time_.unscaledDeltaTime = realDelta;
    time_.unscaledTime += realDelta;
    time_.deltaTime = realDelta * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.smoothDeltaTime = time_.frameCount == 1 ? time_.deltaTime : time_.smoothDeltaTime * 0.8f + time_.deltaTime * 0.2f;

    // 1. input
    input_.sample();
    runSystems(Phase::Input);
    // 2. start: objects created since the last frame, until none is pending
    runStartPhase();
    // 3. events: UI taps, ad callbacks
    runSystems(Phase::Events);
    // 4. update
    runUpdatePhase();
    // 5. routines
    scheduler_->resumeDue(time_.time, time_.frameCount);
    // 6. animation
    runSystems(Phase::Animation);
    // 7. late: delayed calls, delayed destroys, destroy queue, scene load
    runLatePhase();
    // 8. draw
    runSystems(Phase::Draw);
}

void World::loadPendingScene() {
    // The frame's callbacks are over: nothing of the old scene runs while it is replaced.
    frameRunning_ = false;
    if (pendingScene_.empty()) return;
    std::string name;
    name.swap(pendingScene_);
    loadSceneNow(name);
}

void World::runSystems(Phase p) {
    for (auto& s : systems_)
        if (!pausedFrame_ || s->runsWhilePaused()) s->phase(p);
}

// A paused frame: the time stands still (not even the frame count moves, so waits for the next
// frame resume exactly as if the pause had not been), and only the pause layer runs.
void World::stepPaused() {
    input_.sample();
    runSystems(Phase::Input);
    runStartPhase();
    runSystems(Phase::Events);
    runUpdatePhase();
    loadPendingScene();
    runSystems(Phase::Draw);
}

void World::pause(GameObject& liveLayer) { pauseLayer_ = &liveLayer; }

void World::resume() { pauseLayer_ = nullptr; }

bool World::inPauseLayer(const GameObject& o) const {
    const GameObject* layer = pauseLayer_.get();
    return layer && o.isSelfOrBelow(*layer);
}

void World::runStartPhase() {
    // Components of hidden objects wait in startWaiting_ and are looked at again only once one of
    // their objects is shown; then every waiter goes ahead of the newly created components, in the
    // order it was first met, so start order is that of one list checked every frame.
    if (heldByPause_ && !pausedFrame_) {
        heldByPause_ = false;  // however the pause ended, the components it held back may start
        wakeWaiters_ = true;
    }
    while (!pendingStart_.empty() || wakeWaiters_) {
        if (wakeWaiters_) {
            wakeWaiters_ = false;
            for (Component* c : startWaiting_) c->waitingForShow_ = false;
            pendingStart_.insert(pendingStart_.begin(), startWaiting_.begin(), startWaiting_.end());
            startWaiting_.clear();
        }
        // Two member buffers trade places, so that a steady frame allocates nothing.
        std::vector<Component*>& batch = startBatch_;
        batch.clear();
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            if (c->started_ || c->object_->destroyed_) continue;
            const bool hidden = !c->object_->activeInHierarchy_;
            if (hidden || (pausedFrame_ && !inPauseLayer(*c->object_))) {
                c->waitingForShow_ = true;  // starts once its object is shown, or the pause ends
                heldByPause_ |= !hidden;
                startWaiting_.push_back(c);
                continue;
            }
            c->started_ = true;
            if (!c->noUpdate_ && !c->listed_) startedNow_.push_back(c);
            c->start();
        }
    }
    joinUpdateList();
}

void World::compactUpdateList() {
    updateListHasIdle_ = false;
    std::erase_if(updateList_, [](Component* c) {
        if (!c->noUpdate_ && c->listed_) return false;
        c->listed_ = false;
        return true;
    });
}

// The components started in this phase join the update list at their places in creation order
// (a merge of two sorted lists into a buffer kept between frames, so a steady frame allocates
// nothing).
void World::joinUpdateList() {
    if (startedNow_.empty()) return;
    if (updateListHasIdle_) compactUpdateList();
    auto byOrder = [](const Component* a, const Component* b) { return a->order_ < b->order_; };
    std::sort(startedNow_.begin(), startedNow_.end(), byOrder);
    for (Component* c : startedNow_) c->listed_ = true;
    // Both buffers grow together and with room to spare, so that the few components a steady
    // frame starts (pooled effects) never make either of them allocate.
    if (const size_t needed = updateList_.size() + startedNow_.size();
        updateList_.capacity() < needed || mergeBuffer_.capacity() < needed) {
        updateList_.reserve(std::max<size_t>(2 * needed, 256));
        mergeBuffer_.reserve(updateList_.capacity());
    }
    if (updateList_.empty() || byOrder(updateList_.back(), startedNow_.front())) {
        updateList_.insert(updateList_.end(), startedNow_.begin(), startedNow_.end());
    } else {
        mergeBuffer_.clear();
        std::merge(updateList_.begin(), updateList_.end(), startedNow_.begin(), startedNow_.end(),
                   std::back_inserter(mergeBuffer_), byOrder);
        updateList_.swap(mergeBuffer_);
    }
    startedNow_.clear();
}

void World::objectShown(GameObject& o) {
    for (auto& c : o.components_)
        if (c->waitingForShow_) {
            wakeWaiters_ = true;
            return;
        }
}

void World::runUpdatePhase() {
    // The list holds started components only and does not change during this phase: components
    // made now start, and join it, in the next frame's start phase. A component whose update()
    // is the base one leaves the list.
    Component* const* list = updateList_.data();
    const size_t count = updateList_.size();
    // One loop for a running frame and one for a paused frame (which asks each component whether
    // it is in the pause layer), so the running one tests nothing about the pause.
    const size_t fetchUntil = count >= kPrefetchFrom ? count - kPrefetchAhead : 0;
    auto visit = [&](auto pausedFrame) {
        bool idle = false;
        for (size_t i = 0; i < count; ++i) {
            Component* c = list[i];
            if (i < fetchUntil) prefetchObject(list[i + kPrefetchAhead]);
            if (!c->started_ || !c->enabled || !c->objectActive_) continue;
            if constexpr (decltype(pausedFrame)::value) {
                if (!inPauseLayer(*c->object_)) continue;
            }
            c->update();
            idle |= c->noUpdate_;
        }
        return idle;
    };
    const bool idle = pausedFrame_ ? visit(std::true_type{}) : visit(std::false_type{});
    if (idle || updateListHasIdle_) compactUpdateList();
}

void World::runLatePhase() {
    runSystems(Phase::Late);
    // Delayed calls whose time has come, in the order they were made.
    if (!delayedCalls_.empty()) {
        const size_t count = delayedCalls_.size();
        for (size_t i = 0; i < count; ++i) {
            DelayedCall& d = delayedCalls_[i];
            if (d.at > time_.time + kTimeEpsilon) continue;
            Component* target = d.target.get();
            std::string op = std::move(d.op);
            OpArg arg = std::move(d.arg);
            d.at = -1;  // done
            if (target && !callOperation(*target, op, arg))
                logError("delayed call: " + target->gameObject().path() + " has no operation \"" + op + "\"");
        }
        delayedCalls_.erase(
            std::remove_if(delayedCalls_.begin(), delayedCalls_.end(), [](const DelayedCall& d) { return d.at < 0; }),
            delayedCalls_.end());
    }
    if (!delayedDestroys_.empty()) {
        for (auto& d : delayedDestroys_) {
            if (d.at > time_.time + kTimeEpsilon) continue;
            if (GameObject* o = get(d.id)) destroyOrPark(*o);
            d.at = -1;
        }
        delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                              [](const DelayedDestroy& d) { return d.at < 0; }),
                               delayedDestroys_.end());
    }
    flushDestroyed();
    loadPendingScene();
    // Reading ahead for the scenes this one leads to; not in a frame that loaded a scene.
    if (!sceneLoadedThisFrame_) preparer_->step();
}

// --- objects -----------------------------------------------------------------------------------

GameObject& World::createObject(std::string name, GameObject* parent) {
    uint32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        index = static_cast<uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    Slot& s = slots_[index];
    ++hierarchyVersion_;
    s.object = std::make_unique<GameObject>(*this, ObjectId{index, s.generation}, std::move(name));
    GameObject* o = s.object.get();
    if (parent) {
        o->parent_ = parent;
        o->activeInHierarchy_ = parent->activeInHierarchy_;
        parent->children_.push_back(o);
    } else {
        roots_.push_back(o);
    }
    return *o;
}


GameObject* World::get(ObjectId id) const { return alive(id) ? slots_[id.index].object.get() : nullptr; }

bool worldObjectAlive(const World* world, ObjectId id) { return world && world->alive(id); }

void World::componentAttached(Component& c) {
    ++hierarchyVersion_;
    c.order_ = nextComponentOrder_++;
    pendingStart_.push_back(&c);
}


namespace {
// Whether `o` ends the "/"-path: its name is the last part, its parent's the one before, and so on.
// Walks the text from the end, so a look-up allocates nothing.
bool matchesPath(const GameObject& o, std::string_view path, bool anchored) {
    const GameObject* cur = &o;
    for (;;) {
        size_t slash = path.rfind('/');
        std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
        if (!cur || cur->name() != last) return false;
        if (slash == std::string_view::npos) break;
        path = path.substr(0, slash);
        cur = cur->parent();
    }
    return !anchored || cur->parent() == nullptr;
}

const GameObject* findIn(const GameObject& o, std::string_view path, bool anchored, bool inactive) {
    if (o.destroyed() || (!inactive && !o.activeSelf())) return nullptr;
    if (matchesPath(o, path, anchored)) return &o;
    for (auto* c : o.children())
        if (auto* f = findIn(*c, path, anchored, inactive)) return f;
    return nullptr;
}
}  // namespace

GameObject* World::findImpl(std::string_view nameOrPath, bool includeInactive) const {
    bool anchored = !nameOrPath.empty() && nameOrPath.front() == '/';
    if (anchored) nameOrPath.remove_prefix(1);
    if (nameOrPath.empty()) return nullptr;
    for (auto* r : roots_)
        if (auto* f = findIn(*r, nameOrPath, anchored, includeInactive)) return const_cast<GameObject*>(f);
    return nullptr;
}

GameObject* World::find(std::string_view nameOrPath) const { return findImpl(nameOrPath, false); }
GameObject* World::findIncludingInactive(std::string_view nameOrPath) const { return findImpl(nameOrPath, true); }

void World::destroy(GameObject& object, float delaySeconds) {
    if (object.destroyed_) return;
    if (delaySeconds > 0) {
        delayedDestroys_.push_back({object.id(), time_.time + delaySeconds});
        return;
    }
    destroyOrPark(object);
}

void World::destroyOrPark(GameObject& o) {
    if (o.pooledFrom_ && !o.destroyed_ && park(o)) return;
    destroyNow(o);
}

void World::destroyNow(GameObject& o) {
    if (o.destroyed_) return;
    o.destroyed_ = true;
    o.activeInHierarchy_ = false;
    for (auto& c : o.components_) c->objectActive_ = false;
    for (auto& c : o.components_) scheduler_->stopAll(*c);
    for (auto* child : o.children_) destroyNow(*child);
    toFree_.push_back(&o);
}

void World::flushDestroyed() {
    if (toFree_.empty()) return;
    // onDestroy may destroy more objects: take them in the same flush.
    std::vector<GameObject*> dying;
    while (!toFree_.empty()) {
        std::vector<GameObject*> batch;
        batch.swap(toFree_);
        for (GameObject* o : batch) {
            for (auto& c : o->components_) {
                c->onDestroy();
                scheduler_->stopAll(*c);
            }
            dying.push_back(o);
        }
    }
    auto isDying = [](Component* c) { return c->object_->destroyed_; };
    updateList_.erase(std::remove_if(updateList_.begin(), updateList_.end(), isDying), updateList_.end());
    pendingStart_.erase(std::remove_if(pendingStart_.begin(), pendingStart_.end(), isDying), pendingStart_.end());
    std::erase_if(startWaiting_, isDying);
    sceneListeners_.erase(std::remove_if(sceneListeners_.begin(), sceneListeners_.end(),
                                         [](const SceneListener& l) { return !l.owner; }),
                          sceneListeners_.end());
    // Detach every dying object from a living parent (or the roots) before freeing any of them.
    for (GameObject* o : dying) {
        if (!o->parent_) {
            roots_.erase(std::remove(roots_.begin(), roots_.end(), o), roots_.end());
        } else if (!o->parent_->destroyed_) {
            auto& list = o->parent_->children_;
            list.erase(std::remove(list.begin(), list.end(), o), list.end());
        }
    }
    ++hierarchyVersion_;
    for (GameObject* o : dying) {
        uint32_t index = o->id_.index;
        Slot& s = slots_[index];
        s.object.reset();
        ++s.generation;
        freeSlots_.push_back(index);
    }
}

void World::keepOnLoad(GameObject& object) {
    GameObject* root = &object;
    while (root->parent_) root = root->parent_;
    root->keepOnLoad_ = true;
}

void World::invoke(Component& c, std::string_view op, float delaySeconds, OpArg arg) {
    delayedCalls_.push_back({Ref<Component>(&c), std::string(op), std::move(arg), time_.time + std::max(0.0f, delaySeconds)});
}

void World::onSceneLoaded(Component& owner, std::function<void(const std::string&)> fn) {
    sceneListeners_.push_back({Ref<Component>(&owner), std::move(fn)});
}

// --- assets ------------------------------------------------------------------------------------

std::string World::assetPath(std::string_view folder, std::string_view name, std::string_view ext) const {
    std::string p = assetsDir_;
    p += '/';
    p += folder;
    p += '/';
    p += name;
    p += ext;
    return p;
}

namespace {
// The JSON of an asset file's text; a fault names the file and, where it can, the position.
Json parseAssetText(const std::string& path, const std::string& text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        // Parse again with exceptions for the position of the fault.
        try {
            Json again = Json::parse(text);
        } catch (const std::exception& e) {
            throw LoadError(path + ": not valid JSON: " + e.what());
        }
        throw LoadError(path + ": not valid JSON");
    }
    return j;
}
}  // namespace

Json World::loadJsonAsset(std::string_view folder, std::string_view name) const {
    if (!safeAssetName(name)) throw LoadError(std::string(folder) + "/" + std::string(name) + ": not a valid asset name");
    std::string path = assetPath(folder, name);
    std::string text, error;
    if (!readFileLimited(path, file_limits::kDataFile, text, error)) throw LoadError(path + ": " + error);
    return parseAssetText(path, text);
}

TemplateRef World::loadTemplate(std::string_view name) {
    auto it = templates_.find(std::string(name));
    if (it != templates_.end()) return it->second;
    Json j = loadJsonAsset("templates", name);
    std::string file = assetPath("templates", name);
    if (!j.is_object()) throw LoadError(file + ": a template is one object");
    auto t = std::make_shared<const Template>(std::string(name), file, std::move(j));
    templates_.emplace(std::string(name), t);
    return t;
}

// --- loading objects from JSON -------------------------------------------------------------------

namespace {

class Loader final : public LoadContext {
public:
    Loader(World& world, std::string file, bool isTemplate, std::vector<Component*>* awakeList)
        : world_(world), file_(std::move(file)), isTemplate_(isTemplate), awake_(awakeList) {}

    [[noreturn]] void fail(std::string_view message) override { throw LoadError(locate(message)); }

    std::string locate(std::string_view message) const override {
        std::string m = file_;
        if (!objectPath_.empty()) m += ": object '" + objectPath_ + "'";
        if (!component_.empty()) m += ": component '" + component_ + "'";
        if (!fieldPath_.empty()) m += ": field '" + fieldPath() + "'";
        m += ": ";
        m += message;
        return m;
    }

    std::vector<std::string>* contractProblems() override {
        return world_.reportsEveryContractProblem() ? &contractProblems_ : nullptr;
    }

    void defer(std::function<void(LoadContext&)> fixup) override {
        deferred_.push_back({std::move(fixup), objectPath_, component_, fieldPath_});
    }

    GameObject* resolvePath(std::string_view path) override {
        if (isTemplate_) {
            if (!templateRoot_) return nullptr;
            return (path.empty() || path == ".") ? templateRoot_ : templateRoot_->findChild(path);
        }
        size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        for (GameObject* r : roots_) {
            if (r->destroyed() || r->name() != first) continue;
            if (slash == std::string_view::npos) return r;
            if (GameObject* f = r->findChild(path.substr(slash + 1))) return f;
        }
        return nullptr;
    }

    TemplateRef loadTemplate(std::string_view name) override {
        try {
            return world_.loadTemplate(name);
        } catch (const LoadError& e) {
            fail(std::string("template \"") + std::string(name) + "\": " + e.what());
        }
    }

    World* world() override { return &world_; }

    bool assetExists(std::string_view folder, std::string_view name) override {
        if (!safeAssetName(name)) return false;
        for (const char* ext : {".json", ".png", ".wav"})
            if (std::filesystem::exists(world_.assetPath(folder, name, ext))) return true;
        return false;
    }

    GameObject* build(const Json& j, GameObject* parent, const std::string& parentPath);

    void runDeferred() {
        for (size_t i = 0; i < deferred_.size(); ++i) {
            Deferred d = std::move(deferred_[i]);
            objectPath_ = d.objectPath;
            component_ = d.component;
            fieldPath_ = d.fieldPath;
            d.fn(*this);
        }
        deferred_.clear();
        objectPath_.clear();
        component_.clear();
        fieldPath_.clear();
        // Reporting every broken rule: all but the last as lines of their own, the last fails the load.
        if (!contractProblems_.empty()) {
            std::vector<std::string> problems = std::move(contractProblems_);
            contractProblems_.clear();
            for (size_t i = 0; i + 1 < problems.size(); ++i) logError(problems[i]);
            throw LoadError(problems.back());
        }
    }

    std::vector<GameObject*> roots_;  // top-level objects of a scene load
    GameObject* templateRoot_ = nullptr;

private:
    struct Deferred {
        std::function<void(LoadContext&)> fn;
        std::string objectPath;
        std::string component;
        std::vector<std::string> fieldPath;
    };
    void applyPlacement(const Json& j, GameObject& o);
    void addComponents(const Json& list, GameObject& o);

    World& world_;
    std::string file_;
    bool isTemplate_;
    std::vector<Component*>* awake_;
    std::vector<Deferred> deferred_;
    std::vector<std::string> contractProblems_;
    std::string objectPath_;
    std::string component_;
};

const char* const kObjectKeys[] = {"name",  "active", "template",   "position", "rotation",
                                   "scale", "rect",   "components", "children", "keepOnLoad"};

void Loader::applyPlacement(const Json& j, GameObject& o) {
    auto vec3 = [&](const char* key, Vec3& out) {
        if (!j.contains(key)) return;
        pushField(key);
        FieldCodec<Vec3>::read(j[key], out, *this);
        popField();
    };
    vec3("position", o.localPosition);
    if (j.contains("rotation")) {
        pushField("rotation");
        FieldCodec<Quat>::read(j["rotation"], o.localRotation, *this);
        popField();
    }
    vec3("scale", o.localScale);
    if (j.contains("active")) {
        pushField("active");
        bool a = true;
        FieldCodec<bool>::read(j["active"], a, *this);
        o.setActive(a);
        popField();
    }
    if (j.contains("rect")) {
        const Json& r = j["rect"];
        pushField("rect");
        if (!r.is_object()) fail("expected an object");
        RectTransform& rt = o.rect();
        for (auto it = r.begin(); it != r.end(); ++it) {
            pushField(it.key());
            const std::string& k = it.key();
            if (k == "anchorMin") FieldCodec<Vec2>::read(it.value(), rt.anchorMin, *this);
            else if (k == "anchorMax") FieldCodec<Vec2>::read(it.value(), rt.anchorMax, *this);
            else if (k == "pivot") FieldCodec<Vec2>::read(it.value(), rt.pivot, *this);
            else if (k == "anchoredPosition") FieldCodec<Vec3>::read(it.value(), rt.anchoredPosition, *this);
            else if (k == "sizeDelta") FieldCodec<Vec2>::read(it.value(), rt.sizeDelta, *this);
            else fail("unknown field");
            popField();
        }
        popField();
    }
    if (j.contains("keepOnLoad")) {
        pushField("keepOnLoad");
        bool keep = false;
        FieldCodec<bool>::read(j["keepOnLoad"], keep, *this);
        if (keep) world_.keepOnLoad(o);
        popField();
    }
}

void Loader::addComponents(const Json& list, GameObject& o) {
    if (!list.is_array()) {
        pushField("components");
        fail("expected a list of components");
    }
    for (const Json& cj : list) {
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            pushField("components");
            fail("a component is an object with a \"type\"");
        }
        std::string typeName = cj["type"].get<std::string>();
        const ComponentType* type = Registry::global().find(typeName);
        component_ = typeName;
        if (!type) fail("unknown component type");
        Component& c = o.addComponent(*type, /*deferAwake=*/true);
        awake_->push_back(&c);
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            if (it.key() == "type") continue;
            pushField(it.key());
            const FieldInfo* f = type->field(it.key());
            if (!f) fail("unknown field");
            f->read(c, it.value(), *this);
            popField();
        }
        // Checked once the tree exists and the component's references are resolved (their
        // fix-ups were queued before this one).
        Component* added = &c;
        defer([added, type](LoadContext& ctx) { checkLocalRules(*type, *added, ctx); });
        component_.clear();
    }
}

// Counts one level of object nesting for the build in progress, across the templates it enters.
class NestingLevel {
public:
    explicit NestingLevel(World::LoadNesting& n) : n_(n) { ++n_.depth; }
    ~NestingLevel() { --n_.depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool tooDeep() const { return n_.depth > World::kMaxObjectDepth; }

private:
    World::LoadNesting& n_;
};

// The file being built, on the build's chain of files while it is built.
class FileInBuild {
public:
    FileInBuild(World::LoadNesting& n, const std::string& file) : n_(n) { n_.files.push_back(file); }
    ~FileInBuild() { n_.files.pop_back(); }
    FileInBuild(const FileInBuild&) = delete;
    FileInBuild& operator=(const FileInBuild&) = delete;

private:
    World::LoadNesting& n_;
};

std::string chainOf(const std::vector<std::string>& files, const std::string& last) {
    std::string s;
    for (const auto& f : files) s += f + " -> ";
    return s + last;
}

GameObject* Loader::build(const Json& j, GameObject* parent, const std::string& parentPath) {
    World::LoadNesting& nesting = world_.loadNesting();
    NestingLevel level(nesting);
    if (level.tooDeep())
        fail("objects nested deeper than " + std::to_string(World::kMaxObjectDepth) + " levels, in " +
             (nesting.files.empty() ? file_ : chainOf({nesting.files.begin(), nesting.files.end() - 1}, nesting.files.back())));
    if (!j.is_object()) fail("an object must be a JSON object");
    std::string name = "Object";
    if (j.contains("name")) {
        if (!j["name"].is_string()) fail("\"name\" must be a text");
        name = j["name"].get<std::string>();
    }
    objectPath_ = parentPath.empty() ? name : parentPath + "/" + name;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        bool known = std::any_of(std::begin(kObjectKeys), std::end(kObjectKeys), [&](const char* k) { return key == k; });
        if (!known) {
            pushField(key);
            fail("unknown object key");
        }
    }

    GameObject* o = nullptr;
    if (j.contains("template")) {
        if (!j["template"].is_string()) fail("\"template\" must be a template name");
        TemplateRef t = loadTemplate(j["template"].get<std::string>());
        const auto& files = nesting.files;
        if (std::find(files.begin(), files.end(), t->file()) != files.end())
            fail("template \"" + t->name() + "\" contains itself: " + chainOf(files, t->file()));
        try {
            o = world_.instantiateTemplate(*t, parent, *awake_);
        } catch (const LoadError& e) {
            fail(std::string("in template \"") + t->name() + "\": " + e.what());
        }
        if (j.contains("name")) o->setName(name);
    } else {
        o = &world_.createObject(name, parent);
    }
    if (isTemplate_ && !templateRoot_) templateRoot_ = o;
    if (!isTemplate_ && !parent) roots_.push_back(o);
    const std::string myPath = objectPath_;
    applyPlacement(j, *o);
    if (j.contains("components")) addComponents(j["components"], *o);
    if (j.contains("children")) {
        const Json& ch = j["children"];
        if (!ch.is_array()) fail("\"children\" must be a list");
        for (const Json& c : ch) {
            build(c, o, myPath);
            objectPath_ = myPath;
        }
    }
    return o;
}

}  // namespace

void World::awakeAll(const std::vector<Component*>& list) {
    ++waking_;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{waking_};
    for (Component* c : list) {
        if (!alive(c->gameObject().id()) || c->awoken()) continue;
        c->markAwoken();
        c->awake();
    }
}

GameObject* World::instantiateTemplate(const Template& t, GameObject* parent, std::vector<Component*>& awakeList) {
    // The template's own references resolve inside its tree, so it gets a loader of its own.
    Loader loader(*this, t.file(), /*isTemplate=*/true, &awakeList);
    FileInBuild inBuild(loadNesting_, t.file());
    try {
        GameObject* root = loader.build(t.root(), parent, "");
        loader.runDeferred();
        return root;
    } catch (...) {
        if (loader.templateRoot_) destroyNow(*loader.templateRoot_);
        throw;
    }
}

GameObject* World::instantiateJson(const Json& objectJson, const std::string& file, GameObject* parent) {
    std::vector<Component*> awakeList;
    Loader loader(*this, file, /*isTemplate=*/false, &awakeList);
    GameObject* o = nullptr;
    FileInBuild inBuild(loadNesting_, file);
    try {
        o = loader.build(objectJson, parent, parent ? parent->path() : std::string());
        loader.runDeferred();
    } catch (...) {
        for (GameObject* r : loader.roots_) destroyNow(*r);
        if (o && parent) destroyNow(*o);
        throw;
    }
    awakeAll(awakeList);
    return o;
}

GameObject* World::spawn(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent) {
    if (!t) {
        logError("spawn: no template given");
        return nullptr;
    }
    std::vector<Component*> awakeList;
    GameObject* root = nullptr;
    try {
        root = instantiateTemplate(*t, nullptr, awakeList);
    } catch (const LoadError& e) {
        reportSpawnError(e.what());
        return nullptr;
    }
    // Room for a few more children: effects are parented to spawned copies (a fighter), and
    // their list would otherwise grow at the first one, in the middle of the battle.
    root->children_.reserve(root->children_.size() + kSpareChildren);
    root->setPosition(position);
    root->setRotation(rotation);
    if (parent) root->setParent(parent, /*keepWorld=*/true);
    awakeAll(awakeList);
    return root;
}

GameObject* World::spawn(std::string_view templateName, Vec3 position, Quat rotation, GameObject* parent) {
    TemplateRef t;
    try {
        t = loadTemplate(templateName);
    } catch (const LoadError& e) {
        reportSpawnError(e.what());
        return nullptr;
    }
    return spawn(t, position, rotation, parent);
}

// --- pooled copies --------------------------------------------------------------------------

namespace {

template <class F> void forEachInTree(GameObject& o, F&& fn) {
    fn(o);
    for (GameObject* c : o.children()) forEachInTree(*c, fn);
}

// Reads a template's values back into an existing copy. References resolve inside the copy.
class RestoreContext final : public LoadContext {
public:
    RestoreContext(World& world, GameObject& root, const std::string& file) : world_(world), root_(root), file_(file) {}
    [[noreturn]] void fail(std::string_view message) override { throw LoadError(file_ + ": " + std::string(message)); }
    void defer(std::function<void(LoadContext&)> fixup) override { fixup(*this); }  // the tree exists already
    GameObject* resolvePath(std::string_view path) override {
        return (path.empty() || path == ".") ? &root_ : root_.findChild(path);
    }
    TemplateRef loadTemplate(std::string_view name) override { return world_.loadTemplate(name); }
    World* world() override { return &world_; }
    bool assetExists(std::string_view folder, std::string_view name) override {
        for (const char* ext : {".json", ".png", ".wav"})
            if (std::filesystem::exists(world_.assetPath(folder, name, ext))) return true;
        return false;
    }

private:
    World& world_;
    GameObject& root_;
    const std::string& file_;
};

}  // namespace

// Plans putting `o` back as the object JSON `j` describes it, the way Loader::build made it: a
// nested template first (it made the first components and children), then this JSON's placement,
// components and children. `component` and `child` count what of `o` is already planned.
void World::planObject(Pool& pool, GameObject& o, const Json& j, size_t& component, size_t& child, LoadContext& ctx) {
    using Op = RestoreStep::Op;
    auto at = [&j](const char* key) -> const Json* {
        auto it = j.find(key);
        return it == j.end() ? nullptr : &*it;
    };
    auto step = [&pool](Op op) -> RestoreStep& {
        pool.restore.emplace_back();
        pool.restore.back().op = op;
        return pool.restore.back();
    };
    auto vec2 = [&](Op op, const Json& v) {
        Vec2 value;
        FieldCodec<Vec2>::read(v, value, ctx);
        step(op).vec = Vec3(value.x, value.y, 0);
    };
    if (const Json* t = at("template")) {
        TemplateRef nested = loadTemplate(t->get_ref<const std::string&>());
        pool.nested.push_back(nested);
        planObject(pool, o, nested->root(), component, child, ctx);
    } else {
        step(Op::ResetPlacement);
    }
    if (const Json* name = at("name")) step(Op::Name).json = name;
    if (const Json* v = at("position")) FieldCodec<Vec3>::read(*v, step(Op::Position).vec, ctx);
    if (const Json* v = at("rotation")) FieldCodec<Quat>::read(*v, step(Op::Rotation).quat, ctx);
    if (const Json* v = at("scale")) FieldCodec<Vec3>::read(*v, step(Op::Scale).vec, ctx);
    if (const Json* v = at("active")) FieldCodec<bool>::read(*v, step(Op::Active).flag, ctx);
    if (const Json* r = at("rect")) {
        for (auto it = r->begin(); it != r->end(); ++it) {
            const std::string& k = it.key();
            if (k == "anchorMin") vec2(Op::AnchorMin, it.value());
            else if (k == "anchorMax") vec2(Op::AnchorMax, it.value());
            else if (k == "pivot") vec2(Op::Pivot, it.value());
            else if (k == "anchoredPosition") FieldCodec<Vec3>::read(it.value(), step(Op::AnchoredPosition).vec, ctx);
            else if (k == "sizeDelta") vec2(Op::SizeDelta, it.value());
        }
    }
    if (const Json* list = at("components"))
        for (const Json& cj : *list) {
            if (component >= o.components_.size()) ctx.fail("the copy has fewer components than its template");
            const uint32_t index = static_cast<uint32_t>(component++);
            const ComponentType* type = o.components_[index]->type();
            if (!type) ctx.fail("a pooled copy's component has no registered type");
            // A new component of the type reads the template's values once; a reuse copies all
            // of its fields, so those the template leaves out are back at a new component's
            // values too (code may have changed them during the copy's last use). References
            // resolve in the copy itself: they are read from the JSON at each reuse.
            std::unique_ptr<Component> prototype = type->create();
            for (auto it = cj.begin(); it != cj.end(); ++it)
                if (const FieldInfo* f = type->field(it.key()); f && !f->readsInTree) f->read(*prototype, it.value(), ctx);
            RestoreStep& copy = step(Op::Component);
            copy.index = index;
            copy.type = type;
            copy.prototype = prototype.get();
            pool.prototypes.push_back(std::move(prototype));
            for (auto it = cj.begin(); it != cj.end(); ++it)
                if (const FieldInfo* f = type->field(it.key()); f && f->readsInTree) {
                    RestoreStep& s = step(Op::Field);
                    s.index = index;
                    s.type = type;
                    s.field = f;
                    s.json = &it.value();
                }
        }
    if (const Json* list = at("children"))
        for (const Json& cj : *list) {
            if (child >= o.children_.size()) ctx.fail("the copy has fewer children than its template");
            step(Op::Enter).index = static_cast<uint32_t>(child);
            size_t cc = 0, ch = 0;
            planObject(pool, *o.children_[child++], cj, cc, ch, ctx);
            step(Op::Leave);
        }
}

void World::planRestore(Pool& pool, const Template& t, GameObject& copy) {
    pool.restore.clear();
    pool.prototypes.clear();
    pool.nested.clear();
    if (!pool.reusable) return;
    try {
        RestoreContext ctx(*this, copy, t.file());
        size_t component = 0, child = 0;
        planObject(pool, copy, t.root(), component, child, ctx);
        pool.restore.shrink_to_fit();
    } catch (const std::exception&) {
        // A template that loaded once plans; if not, its copies are simply never parked.
        pool.reusable = false;
        pool.restore.clear();
        pool.prototypes.clear();
        pool.nested.clear();
    }
}

bool World::restoreCopy(const Pool& pool, GameObject& root, LoadContext& ctx) {
    using Op = RestoreStep::Op;
    GameObject* path[kMaxObjectDepth + 1];  // the objects entered, root first
    size_t depth = 0;
    path[0] = &root;
    for (const RestoreStep& s : pool.restore) {
        GameObject& o = *path[depth];
        switch (s.op) {
        case Op::Enter:
            if (s.index >= o.children_.size() || depth + 1 > static_cast<size_t>(kMaxObjectDepth)) return false;
            path[++depth] = o.children_[s.index];
            break;
        case Op::Leave:
            if (depth == 0) return false;
            --depth;
            break;
        case Op::ResetPlacement:
            o.localPosition = Vec3(0, 0, 0);
            o.localRotation = identityRotation();
            o.localScale = Vec3(1, 1, 1);
            o.active_ = true;
            if (o.rect_) *o.rect_ = RectTransform{};
            break;
        case Op::Name: o.name_.assign(s.json->get_ref<const std::string&>()); break;
        case Op::Position: o.localPosition = s.vec; break;
        case Op::Rotation: o.localRotation = s.quat; break;
        case Op::Scale: o.localScale = s.vec; break;
        case Op::Active: o.active_ = s.flag; break;
        case Op::AnchorMin: o.rect().anchorMin = Vec2(s.vec.x, s.vec.y); break;
        case Op::AnchorMax: o.rect().anchorMax = Vec2(s.vec.x, s.vec.y); break;
        case Op::Pivot: o.rect().pivot = Vec2(s.vec.x, s.vec.y); break;
        case Op::AnchoredPosition: o.rect().anchoredPosition = s.vec; break;
        case Op::SizeDelta: o.rect().sizeDelta = Vec2(s.vec.x, s.vec.y); break;
        case Op::Component:
        case Op::Field: {
            if (s.index >= o.components_.size() || o.components_[s.index]->type() != s.type) return false;
            Component& c = *o.components_[s.index];
            if (s.op == Op::Field) {
                s.field->read(c, *s.json, ctx);
            } else {
                for (const FieldInfo& f : s.type->fields)
                    if (f.reset) f.reset(c, *s.prototype);
            }
            break;
        }
        }
    }
    return depth == 0;
}

// The pool of the template that `copy` is a first copy of: whether it can be pooled, and its shape.
World::Pool World::poolFor(GameObject& copy) {
    Pool pool;
    pool.reusable = true;
    forEachInTree(copy, [&pool](GameObject& o) {
        ++pool.objects;
        pool.components += o.components_.size();
        for (auto& c : o.components_) pool.reusable = pool.reusable && c->type() && c->type()->reusable;
    });
    return pool;
}

GameObject* World::spawnPooled(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent) {
    if (!t) return spawn(t, position, rotation, parent);
    auto it = pools_.find(t.get());
    if (it != pools_.end() && !it->second.parked.empty()) {
        if (GameObject* copy = takeParked(t, position, rotation, parent)) return copy;
    }
    GameObject* copy = spawn(t, position, rotation, parent);
    if (!copy) return nullptr;
    if (it == pools_.end()) {
        Pool pool = poolFor(*copy);
        planRestore(pool, *t, *copy);
        pool.parked.reserve(8);
        it = pools_.emplace(t.get(), std::move(pool)).first;
    }
    if (it->second.reusable) copy->pooledFrom_ = t.get();
    return copy;
}

void World::prewarmPoolFor(const TemplateRef& t, int copies, const std::string& scene) {
    prewarmPool(t, copies);
    if (auto it = pools_.find(t.get()); it != pools_.end() && !it->second.parked.empty()) it->second.builtFor = scene;
}

bool World::preparing() const { return preparer_->busy(); }

void World::prepareScene(const std::string& name) { preparer_->prepare(name); }

void World::prewarmPool(const TemplateRef& t, int copies) {
    if (!t || copies <= 0) return;
    for (;;) {
        auto it = pools_.find(t.get());
        if (it != pools_.end() && (!it->second.reusable || it->second.parked.size() >= static_cast<size_t>(copies))) return;
        // Built, never woken: a taken copy is restored and woken as any parked one.
        std::vector<Component*> unwoken;
        GameObject* copy = nullptr;
        try {
            copy = instantiateTemplate(*t, nullptr, unwoken);
        } catch (const LoadError& e) {
            reportSpawnError(e.what());
            return;
        }
        if (it == pools_.end()) {
            Pool pool = poolFor(*copy);
            planRestore(pool, *t, *copy);
            pool.parked.reserve(static_cast<size_t>(copies) + 8);
            it = pools_.emplace(t.get(), std::move(pool)).first;
        }
        for (Component* c : unwoken) c->onReuse();  // buffers a reused component keeps, made now
        copy->pooledFrom_ = t.get();
        if (!it->second.reusable || !park(*copy)) {
            destroyNow(*copy);
            return;
        }
    }
}

bool World::park(GameObject& root) {
    auto it = pools_.find(root.pooledFrom_);
    if (it == pools_.end()) return false;
    Pool& pool = it->second;
    size_t objects = 0, components = 0;
    forEachInTree(root, [&](GameObject& o) {
        ++objects;
        components += o.components_.size();
    });
    if (objects != pool.objects || components != pool.components) return false;  // changed since: destroy it
    bool waiting = false;  // a component of the copy is in startWaiting_ (those, and only those, are flagged)
    forEachInTree(root, [this, &waiting](GameObject& o) {
        // As on a destroy: its routines stop and every handle to it dies.
        for (auto& c : o.components_) {
            waiting |= c->waitingForShow_;
            scheduler_->stopAll(*c);
            updateListHasIdle_ |= c->listed_;
            c->listed_ = false;  // leaves the update list; it joins again when it starts again
            c->started_ = false;
            c->awoken_ = false;
            c->waitingForShow_ = false;
            c->enabled = true;
        }
        Slot& slot = slots_[o.id_.index];
        o.id_.generation = ++slot.generation;
    });
    auto inCopy = [&root](const Component* c) { return c->object_ && c->object_->isSelfOrBelow(root); };
    // The waiting list holds the hundreds of components of hidden gear pieces: walked only when
    // the copy has some there.
    if (!pendingStart_.empty()) std::erase_if(pendingStart_, inCopy);
    if (waiting) std::erase_if(startWaiting_, inCopy);
    auto& list = root.parent_ ? root.parent_->children_ : roots_;
    std::erase(list, &root);
    root.parent_ = nullptr;
    root.active_ = false;
    root.refreshActiveInHierarchy();
    ++hierarchyVersion_;
    pool.parked.push_back(&root);
    return true;
}

GameObject* World::takeParked(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent) {
    Pool& pool = pools_.at(t.get());
    GameObject* root = pool.parked.back();
    pool.parked.pop_back();
    roots_.push_back(root);
    ++hierarchyVersion_;
    bool restored = false;
    try {
        RestoreContext ctx(*this, *root, t->file());
        restored = restoreCopy(pool, *root, ctx);
    } catch (const std::exception&) {
        restored = false;
    }
    if (!restored) {
        // Cannot happen with a template that once loaded; a plain copy is the safe answer.
        destroyNow(*root);
        return nullptr;
    }
    root->refreshActiveInHierarchy();  // the parked tree was all inactive: every object is recomputed
    root->setPosition(position);
    root->setRotation(rotation);
    if (parent) root->setParent(parent, /*keepWorld=*/true);
    // The lifecycle of a new copy: queued to start and updated after everything made before it.
    forEachInTree(*root, [this](GameObject& o) {
        for (auto& c : o.components_) {
            Component* raw = c.get();
            raw->order_ = nextComponentOrder_++;
            pendingStart_.push_back(raw);
            raw->onReuse();
        }
    });
    forEachInTree(*root, [](GameObject& o) {
        for (auto& c : o.components_)
            if (!c->awoken_ && !o.destroyed()) {
                c->awoken_ = true;
                c->awake();
            }
    });
    return root;
}

void World::destroyParked(const std::string& loading) {
    for (auto& [t, pool] : pools_) {
        if (!pool.builtFor.empty()) {
            // Built ahead for a scene: kept until that scene loads, then they are its own.
            if (pool.builtFor == loading) pool.builtFor.clear();
            continue;
        }
        for (GameObject* o : pool.parked) destroyNow(*o);
        pool.parked.clear();
    }
}

void World::reportSpawnError(const std::string& message) {
    // A broken template would otherwise be reported again at every spawn (every hit, for a
    // damage number); one line per fault is enough.
    if (std::find(reportedSpawnErrors_.begin(), reportedSpawnErrors_.end(), message) != reportedSpawnErrors_.end()) return;
    reportedSpawnErrors_.push_back(message);
    logError(message);
}

// --- scenes ------------------------------------------------------------------------------------

void World::loadScene(std::string name) { pendingScene_ = std::move(name); }

bool World::loadSceneNow(const std::string& name) {
    if (frameRunning_ || loadingScene_) {
        // Asked from inside the frame (an update, a routine, an animation event, a delayed call)
        // or from a scene's awake: replacing the scene now would free the caller's own object and
        // routine frames under it. The load waits for the frame's end.
        const std::string file = assetPath("scenes", name);
        std::error_code ec;
        if (!safeAssetName(name) || !std::filesystem::is_regular_file(file, ec)) {
            logError(std::string("scene \"") + name + "\" cannot be loaded: " + file + ": cannot be read");
            return false;
        }
        loadScene(name);
        return true;
    }
    std::shared_ptr<const Json> scene;  // held here: a load started by the new scene may replace the cache entry
    try {
        scene = sceneJson(name);
    } catch (const LoadError& e) {
        logError(std::string("scene \"") + name + "\" cannot be loaded: " + e.what());
        return false;
    }
    return replaceScene(name, *scene);
}

std::shared_ptr<const Json> World::sceneJson(const std::string& name) {
    // A scene parsed before is used again while its file holds the same text. The text is read
    // every time (cheap beside parsing it): a file's time and size can stay the same through a
    // rewrite within the clock's resolution, which some file systems keep in whole seconds.
    if (!safeAssetName(name)) throw LoadError("scenes/" + name + ": not a valid asset name");
    const std::string path = assetPath("scenes", name);
    std::string text, error;
    if (!readFileLimited(path, file_limits::kDataFile, text, error)) throw LoadError(path + ": " + error);
    auto it = scenes_.find(name);
    if (it != scenes_.end() && it->second.text == text) return it->second.json;
    auto json = std::make_shared<const Json>(parseAssetText(path, text));
    if (!json->is_object() || !json->contains("objects") || !(*json)["objects"].is_array())
        throw LoadError(path + ": a scene is {\"objects\": [...]}");
    scenes_[name] = {std::move(text), json};
    return json;
}

bool World::replaceScene(const std::string& name, const Json& scene) {
    const RaisedFlag loading(loadingScene_);  // a load asked for from an awake waits (loadSceneNow)
    // The old scene goes first (its onDestroy runs before anything of the new scene wakes).
    for (GameObject* r : std::vector<GameObject*>(roots_))
        if (!r->keepOnLoad_ && !r->destroyed_) destroyNow(*r);
    destroyParked(name);
    flushDestroyed();
    delayedDestroys_.erase(std::remove_if(delayedDestroys_.begin(), delayedDestroys_.end(),
                                          [this](const DelayedDestroy& d) { return !alive(d.id); }),
                           delayedDestroys_.end());

    const std::string file = assetPath("scenes", name);
    std::vector<Component*> awakeList;
    Loader loader(*this, file, /*isTemplate=*/false, &awakeList);
    FileInBuild inBuild(loadNesting_, file);
    try {
        for (const Json& oj : scene["objects"]) loader.build(oj, nullptr, "");
        loader.runDeferred();
    } catch (const LoadError& e) {
        logError(std::string("scene \"") + name + "\" cannot be loaded: " + e.what());
        for (GameObject* r : loader.roots_) destroyNow(*r);
        flushDestroyed();
        sceneName_ = name;
        return false;
    }
    sceneName_ = name;
    sceneLoadedThisFrame_ = true;
    pauseLayer_ = nullptr;  // the pause screen went with the old scene
    preparer_->sceneLoaded(name);
    if (auto it = scene.find("prepare"); it != scene.end() && it->is_array())
        for (const Json& next : *it)
            if (next.is_string()) preparer_->prepare(next.get<std::string>());
    awakeAll(awakeList);
    for (auto& s : systems_) s->sceneLoaded();
    // Listeners added during a notification are called from the next load on.
    const size_t count = sceneListeners_.size();
    for (size_t i = 0; i < count && i < sceneListeners_.size(); ++i) {
        if (!sceneListeners_[i].owner) continue;
        auto fn = sceneListeners_[i].fn;
        fn(name);
    }
    return true;
}

}  // namespace engine
