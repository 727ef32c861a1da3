#pragma once
// Component: the unit of behaviour attached to a scene object.
// Lifecycle: awake() when created (at spawn or scene load, before anything of that load starts),
// start() before the first per-frame call (only once the object is active), update() every frame
// while the object is active, onDestroy() when the object goes.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/scene/object.h"
#include "platform/scene/routine.h"

namespace engine {

struct ComponentType;

/// The type index of a component whose type is not registered.
inline constexpr uint16_t kUnregisteredType = UINT16_MAX;

class Component {
public:
    virtual ~Component();
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    /// When created.
    virtual void awake() {}
    /// Before the first per-frame call.
    virtual void start() {}
    /// Every frame. The base form does nothing and says so, and the world then stops calling it
    /// (a frame visits only components that have a per-frame callback).
    virtual void update() { noUpdate_ = true; }
    /// When the object is destroyed (its routines are already stopped).
    virtual void onDestroy() {}
    /// A pooled copy is taken again (World::spawnPooled): its designer fields are already read
    /// again from the template; put other state back as a new component has it. awake() follows.
    virtual void onReuse() {}

    GameObject& gameObject() const { return *object_; }
    World& world() const { return *world_; }
    /// The registered type of this component, or nullptr for unregistered helper types.
    const ComponentType* type() const { return type_; }
    bool started() const { return started_; }
    bool awoken() const { return awoken_; }
    void markAwoken() { awoken_ = true; }
    /// Disabled components get no per-frame calls (routines still run).
    bool enabled = true;

    template <class T> T* getComponent() const { return object_->getComponent<T>(); }

    /// Starts a routine: its first step runs now, inside this call. The routine belongs to this
    /// component and is destroyed with it.
    RoutineHandle startRoutine(Routine routine);
    /// Stops one routine of this component (its frame is freed). A stopped or finished handle is ignored.
    void stopRoutine(RoutineHandle handle);
    /// Stops every routine of this component; their pending steps never run.
    void stopAllRoutines();
    /// True while the routine named by `handle` has steps left.
    bool routineRunning(RoutineHandle handle) const;

    /// Calls the named operation of this component after `delaySeconds` of engine time.
    void invoke(std::string_view operation, float delaySeconds);

    /// The registered type's index in the registry, or kUnregisteredType.
    uint16_t typeIndex() const { return typeIndex_; }

private:
    friend class GameObject;
    friend class World;
    friend class Scheduler;
    GameObject* object_ = nullptr;
    World* world_ = nullptr;  // the object's, kept here so a frame's calls read one object
    const ComponentType* type_ = nullptr;
    uint16_t typeIndex_ = kUnregisteredType;
    uint32_t firstRoutine_ = UINT32_MAX;  // the scheduler's slot of its latest routine, the head of a list of them
    bool objectActive_ = false;  // the object's activeInHierarchy(), kept up to date by the object
    bool started_ = false;
    bool awoken_ = false;
    bool noUpdate_ = false;        // the base update() ran: nothing to call every frame
    bool waitingForShow_ = false;  // created on a hidden object; starts once the object is shown
    bool listed_ = false;          // in the world's update list (joined when it started)
    uint64_t order_ = 0;           // creation order, renewed when a pooled copy is taken again
};

/// A reference kept across frames to a component (or, with T = GameObject, to an object).
/// It tests empty once its object is destroyed, like a fake-null reference.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p);  // NOLINT(google-explicit-constructor): references are assigned like pointers
    Ref(std::nullptr_t) {}
    T* get() const;
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    ObjectId objectId() const { return id_; }

private:
    T* ptr_ = nullptr;
    ObjectId id_{};
    World* world_ = nullptr;
};

using ObjectRef = Ref<GameObject>;

bool worldObjectAlive(const World* world, ObjectId id);

template <class T>
Ref<T>::Ref(T* p) : ptr_(p) {
    if (p) {
        if constexpr (std::is_same_v<T, GameObject>) {
            id_ = p->id();
            world_ = &p->world();
        } else {
            id_ = p->gameObject().id();
            world_ = &p->gameObject().world();
        }
    }
}

template <class T>
T* Ref<T>::get() const {
    return (ptr_ && worldObjectAlive(world_, id_)) ? ptr_ : nullptr;
}

// --- GameObject's component templates ---------------------------------------------------------

/// `c` as a T, or nullptr. A registered type is its components' most derived type, so whether it
/// is a T is asked once per registered type (a dynamic_cast, which compares type names) and then
/// read from a small table; unregistered types are always asked.
template <class T>
T* componentAs(Component& c) {
    constexpr size_t kTypes = 512;
    enum : uint8_t { Unknown, Yes, No };
    static std::array<std::atomic<uint8_t>, kTypes> known{};
    const size_t type = c.typeIndex();
    if (type >= kTypes) return dynamic_cast<T*>(&c);
    const uint8_t answer = known[type].load(std::memory_order_relaxed);
    if (answer == No) return nullptr;
    if constexpr (std::is_base_of_v<Component, T>) {
        if (answer == Yes) return static_cast<T*>(&c);
    }
    T* asT = dynamic_cast<T*>(&c);
    known[type].store(asT ? Yes : No, std::memory_order_relaxed);
    return asT;
}

template <class T>
T* GameObject::getComponent() const {
    for (auto& c : components_)
        if (auto* t = componentAs<T>(*c)) return t;
    return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (auto* child : children_)
        if (auto* t = child->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (auto& c : components_)
        if (auto* t = componentAs<T>(*c)) out.push_back(t);
    for (auto* child : children_) child->getComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T& GameObject::addComponent() {
    return static_cast<T&>(attach(std::make_unique<T>(), nullptr, false));
}

}  // namespace engine
