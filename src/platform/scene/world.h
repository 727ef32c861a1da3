#pragma once
// The engine: owns the scene objects, runs the frame, loads scenes and templates, and holds the
// services (time, input, saved settings, randomness, application) that components call.
//
// Frame order (World::step), each phase finishing before the next begins:
//   1. input     the events fed since the last frame become this frame's input state
//   2. start     components created since the last frame are started; repeats until none is
//                pending, so objects spawned by a start() are started before any update()
//   3. events    systems' event phase: UI taps call their button operations, ad callbacks land
//   4. update    every active component's update(), in object order
//   5. routines  routines waiting for the next frame, or whose seconds have passed, resume in
//                the order they were started
//   6. animation systems' animation phase: play requests take effect, transitions, events
//   7. late      systems' late phase, delayed calls, then delayed destroys, then the destroy queue is flushed, then a
//                requested scene load replaces the scene (and the load notification is sent)
//   8. draw      systems' draw phase (nothing headless)
// While the world is paused (pause()), a frame runs only its pause layer: no time passes, and
// only the layer's components start and update, only systems that run while paused take part
// (the UI, for the layer's taps; audio's listener), and of the late phase only a requested scene
// load happens. Nothing else of the scene runs: no update, routine, animation, delayed call or
// delayed destroy (docs/pause.md).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/base/math.h"
#include "platform/scene/component.h"
#include "platform/scene/fwd.h"
#include "platform/scene/input.h"
#include "platform/scene/registry.h"

namespace engine {

/// Frame timing. All waits, fades, tweens and camera motion run on `time` and `deltaTime`.
struct Time {
    double time = 0;            // engine time in seconds: the sum of scaled deltas
    double unscaledTime = 0;    // real frame time, ignoring the time scale
    float deltaTime = 0;        // this frame's delta, times the time scale
    float smoothDeltaTime = 0;  // a smoothed deltaTime
    float unscaledDeltaTime = 0;
    float timeScale = 1;        // 0 freezes deltas, waits, delayed calls and animation
    uint64_t frameCount = 0;    // frames stepped so far (1 during the first frame)
};

enum class Phase { Input, Events, Animation, Late, Draw };

/// A per-world subsystem (animation, UI, audio, ads, ...), created with every World.
class System {
public:
    virtual ~System() = default;
    virtual void phase(Phase) {}
    /// Whether this system's phases also run in paused frames (it then keeps to the pause layer).
    virtual bool runsWhilePaused() const { return false; }
    /// Called after a scene load replaced the scene, before the load notification.
    virtual void sceneLoaded() {}
    World& world() const { return *world_; }

private:
    friend class World;
    World* world_ = nullptr;
};

/// Registers a System type that every World creates; systems run their phases in this order.
struct SystemRegistration {
    std::type_index type;
    std::function<std::unique_ptr<System>()> create;
};
std::vector<SystemRegistration>& systemRegistrations();
#define SD_REGISTER_SYSTEM(Type)                                                                  \
    [[maybe_unused]] static const bool sd_system_##Type = (::engine::systemRegistrations().push_back( \
                                                               {typeid(Type), [] { return std::make_unique<Type>(); }}), \
                                                           true)

/// Quitting and opening web addresses.
/// The device's vibration patterns: a short pulse (a blow taken), a crisp one (a parry) and a
/// long one (a perfect defence).
enum class Haptic : uint8_t { Hit, Parry, PerfectDefence };
struct HapticPattern {
    int milliseconds;
    float strength;  // 0..1, for a gamepad's rumble; a phone's vibration is on or off
};
/// The pattern of each Haptic, the same on every device.
HapticPattern hapticPattern(Haptic h);

class Application {
public:
    virtual ~Application() = default;
    /// Plays a vibration pattern on the device (the page's vibration, a gamepad's rumble); the
    /// game asks only while its Vibration setting is on. Every pulse is counted (headless runs
    /// only count them).
    void vibrate(Haptic h) {
        ++pulses_[static_cast<size_t>(h)];
        vibrateOnDevice(h);
    }
    /// How many pulses of `h` were asked for so far.
    int pulses(Haptic h) const { return pulses_[static_cast<size_t>(h)]; }
    /// Asks the game to stop after this frame.
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    /// Whether `url` is an address openUrl opens: http:// or https://, a host, no spaces or
    /// control characters.
    static bool isWebAddress(std::string_view url);
    /// Opens a web address in the browser. Only http:// and https:// addresses are opened;
    /// anything else logs an error and does nothing. Returns whether it was opened.
    bool openUrl(std::string_view url);
    /// Every address opened so far (headless runs record instead of opening).
    const std::vector<std::string>& openedUrls() const { return opened_; }

protected:
    /// The device's way of opening an address; the headless form only records it.
    virtual void openUrlOnDevice(std::string_view) {}
    /// The device's way of vibrating; none headless.
    virtual void vibrateOnDevice(Haptic) {}

private:
    std::array<int, 3> pulses_{};
    bool quitRequested_ = false;
    std::vector<std::string> opened_;
};

/// Sees every frame before its input phase: what the frame is about to be fed (a recorder).
class FrameObserver {
public:
    virtual void frameBegins(World& world) = 0;

protected:
    ~FrameObserver() = default;
};

struct WorldConfig {
    // Out of line: the store's type is only declared here.
    WorldConfig();
    WorldConfig(WorldConfig&&) noexcept;
    WorldConfig& operator=(WorldConfig&&) noexcept;
    ~WorldConfig();

    std::string assetsDir = "assets";      // root of scenes/, templates/, animation/, ...
    std::unique_ptr<SettingsStore> store;  // an in-memory store when absent
    std::unique_ptr<Application> application;
    uint64_t seed = 1;
    int fps = 60;  // fixed step of step()
};

class World {
public:
    explicit World(WorldConfig config = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // --- frame ---------------------------------------------------------------------------
    /// One frame with the fixed step (1 / fps seconds, times the time scale).
    void step();
    /// One frame with an explicit real delta in seconds.
    void step(float realDelta);
    const Time& time() const { return time_; }
    void setTimeScale(float scale) { time_.timeScale = scale; }

    // --- pause -----------------------------------------------------------------------------
    /// Pauses the world from the next frame on: only the objects at and under `liveLayer` (the
    /// pause screen) run. Pausing again moves the layer. A scene load ends the pause.
    void pause(GameObject& liveLayer);
    /// Ends the pause from the next frame on; the scene continues as if no frame had passed.
    void resume();
    bool paused() const { return static_cast<bool>(pauseLayer_); }
    /// Whether the running frame is a paused one (decided when the frame begins).
    bool pausedFrame() const { return pausedFrame_; }
    /// Whether `o` is at or under the pause layer (false when not paused).
    bool inPauseLayer(const GameObject& o) const;
    /// The one entry point of every backend for "the player is away": the window lost focus or
    /// was minimised, the page was hidden, the phone turned to portrait. The request is seen by
    /// the next frame (pauseRequested()), where the scene's pause screen, if it has one, opens;
    /// then it is dropped. Nothing resumes by itself.
    void requestPause() { pauseRequestPending_ = true; }
    /// A pause was requested by the device for this frame.
    bool pauseRequested() const { return pauseRequested_; }
    /// A pause asked for since the last frame, which the next frame sees.
    bool pauseRequestPending() const { return pauseRequestPending_; }
    /// `observer` (or nullptr) sees every later frame before its input phase; it must outlive
    /// the world or be removed first.
    void setFrameObserver(FrameObserver* observer) { frameObserver_ = observer; }
    float fixedDelta() const { return fixedDelta_; }
    void setFps(int fps);

    // --- objects ---------------------------------------------------------------------------
    /// A new empty object (active) at the scene root or under `parent`.
    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    /// First active object with that name, or matching a "/"-path ("A/B" is a B whose parent is
    /// an A; a leading "/" anchors at a root), in hierarchy order. nullptr when none.
    GameObject* find(std::string_view nameOrPath) const;
    /// Like find, but inactive objects count too.
    GameObject* findIncludingInactive(std::string_view nameOrPath) const;
    /// Every component of kind T on active objects, in hierarchy order.
    template <class T> void findAll(std::vector<T*>& out, bool includeInactive = false) const;
    /// True while the components of objects just built (a scene, a copy of a template) are woken
    /// one after the other: until that ends, some components in the hierarchy have not woken yet.
    bool wakingNewObjects() const { return waking_ > 0; }
    /// Root objects in order.
    const std::vector<GameObject*>& roots() const { return roots_; }
    bool alive(ObjectId id) const;
    GameObject* get(ObjectId id) const;

    /// Spawns a copy of a template at a world position and rotation, with no parent or under
    /// `parent` (keeping that world placement). nullptr on bad data, with an error line the first
    /// time that fault is met.
    GameObject* spawn(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    GameObject* spawn(std::string_view templateName, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    /// Like spawn, but reuses a copy of `t` destroyed earlier in this scene: destroying a pooled
    /// copy (now or after a delay) parks it instead of freeing it; its handles die as on a
    /// destroy. A parked copy is put back as the template describes it (placement, flags, rects,
    /// designer fields) and wakes and starts as a new copy would. Templates with a component
    /// type that is not reusable, or copies whose tree was changed, are never parked. Parked
    /// copies go with the scene.
    GameObject* spawnPooled(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    /// Builds parked copies of `t` until `copies` are parked, ahead of use (never woken or
    /// started, so nothing of the scene sees them), so that later spawnPooled calls reuse
    /// instead of building.
    void prewarmPool(const TemplateRef& t, int copies);
    /// The same, for the scene `scene` while another one runs: these parked copies stay over
    /// scene loads until `scene` has loaded (and then go with it, as any parked copy).
    void prewarmPoolFor(const TemplateRef& t, int copies, const std::string& scene);
    /// Reads the scene's assets ahead, a share each frame from the next one on (its file, the
    /// templates and controllers it names, the copies its components pool): docs/frame-order.md.
    /// A scene file's "prepare" list asks for this when that scene loads.
    void prepareScene(const std::string& name);
    /// True while preparation work is queued.
    bool preparing() const;
    /// Destroys the object and its children: now (skipped from this moment, freed at the frame's
    /// late phase) or after `delaySeconds` of engine time. Safe during any callback.
    void destroy(GameObject& object, float delaySeconds = 0);
    /// The object survives scene loads (it must be a root object).
    void keepOnLoad(GameObject& object);
    /// Calls operation `op` of `c` after `delaySeconds` of engine time (skipped if `c` is gone).
    void invoke(Component& c, std::string_view op, float delaySeconds, OpArg arg = {});

    // --- scenes and templates -------------------------------------------------------------
    /// Replaces the whole scene with assets/scenes/NAME.json at the end of this frame.
    void loadScene(std::string name);
    /// Replaces the scene now; false (and an error line) when the scene cannot be loaded. A scene
    /// whose file is missing or not JSON leaves the current scene; one with bad content leaves an
    /// empty scene under that name.
    /// Warning: called while a frame runs (from any callback) or while a scene loads, it only asks
    /// for the load, which takes effect at the frame's end as with loadScene: replacing the scene
    /// there would free the running callback's own object. It then returns false at once only
    /// when the scene's file does not exist.
    bool loadSceneNow(const std::string& name);
    const std::string& activeSceneName() const { return sceneName_; }
    /// This frame replaced the scene: what it would draw is the new scene before any of it has
    /// started, so a backend shows the previous picture once more instead.
    bool sceneLoadedThisFrame() const { return sceneLoadedThisFrame_; }
    bool sceneLoadPending() const { return !pendingScene_.empty(); }
    /// Calls `fn(sceneName)` after every later scene load, while `owner` lives.
    void onSceneLoaded(Component& owner, std::function<void(const std::string&)> fn);
    /// With `every`, a load reports every broken contract rule of a file (one error line each)
    /// before it fails, instead of failing at the first (the content check).
    void setReportEveryContractProblem(bool every) { reportEveryContractProblem_ = every; }
    bool reportsEveryContractProblem() const { return reportEveryContractProblem_; }
    /// A template by name (cached); throws LoadError on bad data.
    TemplateRef loadTemplate(std::string_view name);
    /// Builds the objects of a scene or template JSON into this world. Throws LoadError.
    GameObject* instantiateJson(const Json& objectJson, const std::string& file, GameObject* parent);
    /// Builds a copy of a template under `parent` without waking it; its components are appended to
    /// `awakeList` for the caller to wake. Throws LoadError, also for a template that contains itself
    /// (directly or through others) and for objects nested deeper than kMaxObjectDepth.
    GameObject* instantiateTemplate(const Template& t, GameObject* parent, std::vector<Component*>& awakeList);
    /// How deep objects may nest in one build, counting the levels inside templates; deeper content
    /// is refused (it would overflow the loader's stack).
    static constexpr int kMaxObjectDepth = 100;

    // --- services --------------------------------------------------------------------------
    Input& input() { return input_; }
    const Input& input() const { return input_; }
    SettingsStore& store() { return *store_; }
    Random& random() { return random_; }
    /// A second generator of the same seed for looks only (particles): effects never shift the
    /// draws the game makes from random().
    Random& effectsRandom() { return effectsRandom_; }
    Application& application() { return *application_; }
    const std::string& assetsDir() const { return assetsDir_; }
    /// Path of assets/<folder>/<name><ext>.
    std::string assetPath(std::string_view folder, std::string_view name, std::string_view ext = ".json") const;
    /// Reads a JSON data asset (assets/<folder>/<name>.json); throws LoadError naming the file.
    Json loadJsonAsset(std::string_view folder, std::string_view name) const;
    template <class S> S& system() const;
    /// Game data this world keeps for its lifetime, one object per type T, made by `make` (which
    /// returns a std::unique_ptr<T>) on first use: the item catalogue, for one.
    template <class T, class Make> T& keep(Make&& make) {
        std::shared_ptr<void>& slot = kept_[std::type_index(typeid(T))];
        if (!slot) slot = std::shared_ptr<T>(make());
        return *static_cast<T*>(slot.get());
    }
    /// Drops the kept object of type T; the next keep<T> makes it afresh.
    template <class T> void forget() { kept_.erase(std::type_index(typeid(T))); }
    Scheduler& scheduler() { return *scheduler_; }
    /// Number of routines alive (started and not yet finished or stopped).
    size_t routineCount() const;

    // --- internals used by components and loaders -----------------------------------------------
    void componentAttached(Component& c);
    /// Grows whenever an object or component is added, removed, re-parented or re-ordered, so that
    /// a system can keep a hierarchy-ordered list and rebuild it only when this changes.
    uint64_t hierarchyVersion() const { return hierarchyVersion_; }
    void hierarchyChanged() { ++hierarchyVersion_; }
    std::vector<GameObject*>& rootList() { return roots_; }
    /// An object became active in the hierarchy: its components waiting to start get their turn.
    void objectShown(GameObject& o);

private:
    void runStartPhase();
    void runUpdatePhase();
    void stepPaused();
    void runLatePhase();
    void loadPendingScene();
    void flushDestroyed();
    bool replaceScene(const std::string& name, const Json& scene);
    /// Builds the scene's objects (world_loader.cpp); on a fault logs it, destroys what was built and
    /// returns false.
    bool buildScene(const std::string& name, const Json& scene, std::vector<Component*>& awakeList);
    /// Calls awake on each component of the list that is alive and has not woken yet, in order.
    void awakeAll(const std::vector<Component*>& list);
    void destroyNow(GameObject& o);
    /// A destroy aimed at `o` itself: parks a pooled copy, destroys anything else.
    void destroyOrPark(GameObject& o);
    bool park(GameObject& root);
    GameObject* takeParked(const TemplateRef& t, Vec3 position, Quat rotation, GameObject* parent);
    /// Destroys the parked copies, except those built ahead for the scene `loading`.
    void destroyParked(const std::string& loading = {});
    struct Pool;
    struct RestoreStep;
    static Pool poolFor(GameObject& copy);
    /// Writes into `pool` the steps that put a copy of `t` back as `t` describes it, read from
    /// the template's JSON once (`copy` is a copy of `t`, for its components' types). A template
    /// that cannot be planned leaves the pool not reusable.
    void planRestore(Pool& pool, const Template& t, GameObject& copy);
    void planObject(Pool& pool, GameObject& o, const Json& j, size_t& component, size_t& child, LoadContext& ctx);
    /// Runs the pool's restore steps on a parked copy; false if the copy no longer fits them.
    static bool restoreCopy(const Pool& pool, GameObject& root, LoadContext& ctx);
    void collectDepthFirst(GameObject& o, std::vector<GameObject*>& out) const;
    GameObject* findImpl(std::string_view nameOrPath, bool includeInactive) const;
    void runSystems(Phase p);
    void reportSpawnError(const std::string& message);

    Time time_;
    ObjectRef pauseLayer_;
    bool pausedFrame_ = false;
    bool sceneLoadedThisFrame_ = false;
    bool pauseRequestPending_ = false, pauseRequested_ = false;
    FrameObserver* frameObserver_ = nullptr;
    std::unordered_map<std::type_index, std::shared_ptr<void>> kept_;
    float fixedDelta_ = 1.0f / 60.0f;
    Input input_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<Application> application_;
    Random random_;
    Random effectsRandom_;
    std::string assetsDir_;
    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ScenePreparer> preparer_;
    std::vector<std::unique_ptr<System>> systems_;
    std::unordered_map<std::type_index, System*> systemByType_;

    struct Slot {
        std::unique_ptr<GameObject> object;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> freeSlots_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> pendingStart_;
    std::vector<Component*> startBatch_;  // the start phase's batch, kept for its capacity
    // Started components that may have an update(), in creation order. A component joins when it
    // starts, so components of hidden objects that never started (gear pieces, parked copies)
    // cost a frame nothing.
    std::vector<Component*> updateList_;
    std::vector<Component*> startedNow_;   // started in this start phase, to join the update list
    std::vector<Component*> mergeBuffer_;  // the joined list being built, kept for its capacity
    bool updateListHasIdle_ = false;       // an entry has no update() or was parked: compact the list
    uint64_t nextComponentOrder_ = 0;
    void joinUpdateList();
    void compactUpdateList();
    std::vector<GameObject*> toFree_;
    struct DelayedDestroy {
        ObjectId id;
        double at;
    };
    std::vector<DelayedDestroy> delayedDestroys_;
    struct DelayedCall {
        Ref<Component> target;
        std::string op;
        OpArg arg;
        double at;
    };
    std::vector<DelayedCall> delayedCalls_;
    struct SceneListener {
        Ref<Component> owner;
        std::function<void(const std::string&)> fn;
    };
    std::vector<SceneListener> sceneListeners_;
    std::string sceneName_;
    std::string pendingScene_;
    bool frameRunning_ = false;  // from the top of step() until the requested scene load
    bool loadingScene_ = false;  // while replaceScene builds and wakes a scene
    int waking_ = 0;             // awakeAll calls under way (one may spawn, and so wake, a copy)
    std::unordered_map<std::string, TemplateRef> templates_;
    std::vector<Component*> startWaiting_;  // components of hidden objects, in the order they were met
    bool wakeWaiters_ = false;              // an object with a waiting component was shown
    bool heldByPause_ = false;              // a waiting component was shown but outside the pause layer
    uint64_t hierarchyVersion_ = 0;
    std::vector<std::string> reportedSpawnErrors_;

public:
    /// The build in progress (loaders only): the files of the scene and templates being built,
    /// outermost first, and how deep its objects nest.
    struct LoadNesting {
        std::vector<std::string> files;
        int depth = 0;
    };
    LoadNesting& loadNesting() { return loadNesting_; }

private:
    LoadNesting loadNesting_;
    bool reportEveryContractProblem_ = false;
    /// The parsed scene file, from the cache while the file's text is unchanged. Throws LoadError.
    std::shared_ptr<const Json> sceneJson(const std::string& name);
    friend class ScenePreparer;
    struct CachedScene {
        std::string text;  // the file's text when it was parsed
        std::shared_ptr<const Json> json;
    };
    std::unordered_map<std::string, CachedScene> scenes_;
    static constexpr size_t kSpareChildren = 4;  // room a spawned copy's root keeps for more children
    // One step of putting a parked copy back as its template describes it. The template's own
    // placement values are parsed ahead; designer fields are read from their JSON value (kept by
    // the pool's templates), so a reuse looks nothing up by name.
    struct RestoreStep {
        enum class Op : uint8_t {
            Enter,           // into child `index` of the current object
            Leave,           // back to its parent
            ResetPlacement,  // the placement, flag and rect of an object without a template
            Name, Position, Rotation, Scale, Active,
            AnchorMin, AnchorMax, Pivot, AnchoredPosition, SizeDelta,
            Component,       // every field of component `index` takes `prototype`'s value
            Field,           // component `index` reads `field` (one that reads in the tree) from `json`
        };
        Op op = Op::Leave;
        uint32_t index = 0;
        Vec3 vec{0, 0, 0};  // Vec2 values use x and y
        Quat quat = identityRotation();
        bool flag = false;
        const ComponentType* type = nullptr;  // the component's type, checked before it is touched
        const FieldInfo* field = nullptr;
        const Json* json = nullptr;          // a field's value, or the object's name
        const Component* prototype = nullptr;  // a new component of `type` that read the template
    };
    struct Pool {
        bool reusable = false;        // every component type of the copy is reusable
        std::vector<RestoreStep> restore;    // how a parked copy is put back (planRestore)
        std::vector<std::unique_ptr<Component>> prototypes;  // the steps' components, never attached
        std::vector<TemplateRef> nested;     // templates the steps read from, kept alive
        size_t objects = 0, components = 0;  // the copy's shape, to refuse changed trees
        std::vector<GameObject*> parked;     // out of the hierarchy, inactive, ready for reuse
        std::string builtFor;                // the scene these copies were built ahead for, until it loads
    };
    std::unordered_map<const Template*, Pool> pools_;
};

// Inline: every Ref's test asks it.
inline bool World::alive(ObjectId id) const {
    if (id.index >= slots_.size()) return false;
    const Slot& s = slots_[id.index];
    return s.generation == id.generation && s.object && !s.object->destroyed_;
}

template <class T>
void World::findAll(std::vector<T*>& out, bool includeInactive) const {
    for (auto* r : roots_)
        if (!r->destroyed()) r->getComponentsInChildren<T>(out, includeInactive);
}

template <class S>
S& World::system() const {
    auto it = systemByType_.find(typeid(S));
    if (it == systemByType_.end()) throw std::logic_error("system not registered");
    return static_cast<S&>(*it->second);
}

}  // namespace engine
