#include "platform/scene/world.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <type_traits>

#include "platform/base/log.h"
#include "platform/base/prefetch.h"
#include "platform/base/read_file.h"
#include "platform/scene/describe.h"
#include "platform/scene/scene_preparer.h"
#include "platform/scene/scheduler.h"
#include "platform/scene/template.h"
#include "platform/scene/world_parts.h"
#include "platform/store/settings_store.h"

namespace engine {

bool safeAssetName(std::string_view name) {
    if (name.empty() || name.front() == '.') return false;
    return name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find("..") == std::string_view::npos;
}

namespace {
constexpr double kTimeEpsilon = 1e-6;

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
    // Detach every dying object from a living parent (or the roots) before freeing any of them:
    // one pass over the roots and over each such parent's children, however many of them die
    // (every destroyed object in those lists is dying now: a destroy queues its object at once).
    auto destroyed = [](const GameObject* o) { return o->destroyed_; };
    bool rootsDie = false;
    std::vector<GameObject*> parents;
    for (GameObject* o : dying) {
        if (!o->parent_) rootsDie = true;
        else if (!o->parent_->destroyed_) parents.push_back(o->parent_);
    }
    if (rootsDie) std::erase_if(roots_, destroyed);
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (GameObject* p : parents) std::erase_if(p->children_, destroyed);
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

bool World::preparing() const { return preparer_->busy(); }

void World::prepareScene(const std::string& name) { preparer_->prepare(name); }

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

    std::vector<Component*> awakeList;
    if (!buildScene(name, scene, awakeList)) {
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
