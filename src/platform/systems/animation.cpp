// Animation state machines: the controller loader, the Animator component and the system that
// advances every animator in the frame's animation phase.
#include "platform/systems/animation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/scene_preparer.h"

namespace engine {

// --- controller data -------------------------------------------------------------------------

int AnimationController::stateIndex(std::string_view n) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

int AnimationController::parameterIndex(std::string_view n) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].first == n) return static_cast<int>(i);
    return -1;
}

namespace {

// Reads one controller file; every failure names the file and the entry being read.
class ControllerReader {
public:
    explicit ControllerReader(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void fail(const std::string& entry, const std::string& message) const {
        throw LoadError(file_ + ": " + (entry.empty() ? "" : entry + ": ") + message);
    }

    void onlyKeys(const Json& j, std::initializer_list<std::string_view> allowed, const std::string& entry) const {
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool known = std::find(allowed.begin(), allowed.end(), it.key()) != allowed.end();
            if (!known) fail(entry, "unknown key \"" + it.key() + "\"");
        }
    }

    const Json& required(const Json& j, const char* key, const std::string& entry) const {
        auto it = j.find(key);
        if (it == j.end()) fail(entry, std::string("missing \"") + key + "\"");
        return *it;
    }

    std::string text(const Json& j, const char* key, const std::string& entry) const {
        if (!j.is_string()) fail(entry, std::string("\"") + key + "\" must be a text");
        return j.get<std::string>();
    }

    float number(const Json& j, const char* key, const std::string& entry) const {
        if (!j.is_number()) fail(entry, std::string("\"") + key + "\" must be a number");
        double v = j.get<double>();
        if (!std::isfinite(v)) fail(entry, std::string("\"") + key + "\" must be finite");
        return static_cast<float>(v);
    }

    bool boolean(const Json& j, const char* key, const std::string& entry) const {
        if (!j.is_boolean()) fail(entry, std::string("\"") + key + "\" must be true or false");
        return j.get<bool>();
    }

    Vec3 vec3(const Json& j, const char* key, const std::string& entry) const {
        if (!j.is_array() || j.size() != 3) fail(entry, std::string("\"") + key + "\" must be [x, y, z]");
        Vec3 v;
        for (int i = 0; i < 3; ++i) v[i] = number(j[static_cast<size_t>(i)], key, entry);
        return v;
    }

    AnimationController read(const Json& root, std::string name) const {
        AnimationController c;
        c.name = std::move(name);
        c.file = file_;
        if (!root.is_object()) fail("", "expected a JSON object");
        onlyKeys(root, {"defaultState", "parameters", "states", "transitions"}, "");

        const Json& states = required(root, "states", "");
        if (!states.is_array() || states.empty()) fail("states", "expected a non-empty list of states");
        for (size_t i = 0; i < states.size(); ++i) c.states.push_back(readState(states[i], i));
        for (size_t i = 0; i < c.states.size(); ++i)
            for (size_t k = 0; k < i; ++k)
                if (c.states[k].name == c.states[i].name)
                    fail("state \"" + c.states[i].name + "\"", "duplicate state name");

        if (auto it = root.find("parameters"); it != root.end()) {
            if (!it->is_object()) fail("parameters", "expected an object of name: default value");
            for (auto p = it->begin(); p != it->end(); ++p) {
                std::string entry = "parameter \"" + p.key() + "\"";
                if (p.key().empty()) fail("parameters", "empty parameter name");
                c.parameters.emplace_back(p.key(), boolean(p.value(), "default", entry));
            }
        }

        if (auto it = root.find("defaultState"); it != root.end()) {
            c.defaultState = text(*it, "defaultState", "defaultState");
            if (c.stateIndex(c.defaultState) < 0) fail("defaultState", "unknown state \"" + c.defaultState + "\"");
        } else {
            c.defaultState = c.states.front().name;
        }

        if (auto it = root.find("transitions"); it != root.end()) {
            if (!it->is_array()) fail("transitions", "expected a list of transitions");
            for (size_t i = 0; i < it->size(); ++i) c.transitions.push_back(readTransition((*it)[i], i, c));
            refuseInstantCycle(c);
        }
        c.fromState.resize(c.states.size());
        for (size_t i = 0; i < c.transitions.size(); ++i) {
            const int from = c.transitions[i].fromIndex;
            (from < 0 ? c.fromAnyState : c.fromState[static_cast<size_t>(from)]).push_back(static_cast<int>(i));
        }
        return c;
    }

private:
    AnimationStateData readState(const Json& j, size_t index) const {
        std::string entry = "states[" + std::to_string(index) + "]";
        if (!j.is_object()) fail(entry, "expected an object");
        AnimationStateData s;
        s.name = text(required(j, "name", entry), "name", entry);
        if (s.name.empty()) fail(entry, "empty state name");
        entry = "state \"" + s.name + "\"";
        onlyKeys(j, {"name", "clip", "length", "loop", "speed", "events", "poses"}, entry);
        s.clip = s.name;
        if (auto it = j.find("clip"); it != j.end()) s.clip = text(*it, "clip", entry);
        s.length = number(required(j, "length", entry), "length", entry);
        if (s.length <= 0) fail(entry, "length must be positive (got " + std::to_string(s.length) + ")");
        if (auto it = j.find("loop"); it != j.end()) s.loop = boolean(*it, "loop", entry);
        if (auto it = j.find("speed"); it != j.end()) s.speed = number(*it, "speed", entry);
        if (s.speed < 0) fail(entry, "speed must not be negative");

        if (auto it = j.find("events"); it != j.end()) {
            if (!it->is_array()) fail(entry, "\"events\" must be a list");
            for (size_t i = 0; i < it->size(); ++i) s.events.push_back(readEvent((*it)[i], entry, i, s.length));
            // Equal times keep their file order.
            std::stable_sort(s.events.begin(), s.events.end(),
                             [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
        }
        if (auto it = j.find("poses"); it != j.end()) {
            if (!it->is_array()) fail(entry, "\"poses\" must be a list");
            for (size_t i = 0; i < it->size(); ++i) s.poses.push_back(readPose((*it)[i], entry, i, s.length));
            std::stable_sort(s.poses.begin(), s.poses.end(),
                             [](const PoseKey& a, const PoseKey& b) { return a.time < b.time; });
        }
        return s;
    }

    AnimationEvent readEvent(const Json& j, const std::string& state, size_t index, float length) const {
        std::string entry = state + ", events[" + std::to_string(index) + "]";
        if (!j.is_object()) fail(entry, "expected an object");
        onlyKeys(j, {"time", "operation", "argument"}, entry);
        AnimationEvent e;
        e.operation = text(required(j, "operation", entry), "operation", entry);
        entry += " (" + e.operation + ")";
        e.time = number(required(j, "time", entry), "time", entry);
        if (e.time < 0 || e.time > length)
            fail(entry, "time " + std::to_string(e.time) + " is outside the state's length [0, " +
                            std::to_string(length) + "]");
        if (auto it = j.find("argument"); it != j.end()) {
            if (it->is_string()) e.argument = OpArg::of(it->get<std::string>());
            else if (it->is_number()) e.argument = OpArg::of(static_cast<double>(number(*it, "argument", entry)));
            else fail(entry, "\"argument\" must be a text or a number");
        }
        if (!someTypeAnswers(e.operation)) fail(entry, "no component type answers the operation \"" + e.operation + "\"");
        return e;
    }

    PoseKey readPose(const Json& j, const std::string& state, size_t index, float length) const {
        std::string entry = state + ", poses[" + std::to_string(index) + "]";
        if (!j.is_object()) fail(entry, "expected an object");
        onlyKeys(j, {"time", "part", "rotation", "offset"}, entry);
        PoseKey k;
        k.time = number(required(j, "time", entry), "time", entry);
        if (k.time < 0 || k.time > length) fail(entry, "time is outside the state's length");
        k.part = text(required(j, "part", entry), "part", entry);
        if (k.part.empty()) fail(entry, "empty part name");
        if (auto it = j.find("rotation"); it != j.end()) k.rotation = vec3(*it, "rotation", entry);
        if (auto it = j.find("offset"); it != j.end()) k.offset = vec3(*it, "offset", entry);
        return k;
    }

    AnimationTransition readTransition(const Json& j, size_t index, const AnimationController& c) const {
        std::string entry = "transitions[" + std::to_string(index) + "]";
        if (!j.is_object()) fail(entry, "expected an object");
        onlyKeys(j, {"from", "to", "conditions", "exitTime"}, entry);
        AnimationTransition t;
        if (auto it = j.find("from"); it != j.end()) t.from = text(*it, "from", entry);
        if (t.from == "*") t.from.clear();
        t.to = text(required(j, "to", entry), "to", entry);
        entry += " (" + (t.from.empty() ? std::string("*") : t.from) + " -> " + t.to + ")";
        if (!t.from.empty()) {
            t.fromIndex = c.stateIndex(t.from);
            if (t.fromIndex < 0) fail(entry, "unknown state \"" + t.from + "\"");
        }
        t.toIndex = c.stateIndex(t.to);
        if (t.toIndex < 0) fail(entry, "unknown state \"" + t.to + "\"");
        if (auto it = j.find("conditions"); it != j.end()) {
            if (!it->is_object()) fail(entry, "\"conditions\" must be an object of parameter: value");
            for (auto p = it->begin(); p != it->end(); ++p) {
                AnimationCondition cond;
                cond.parameter = p.key();
                cond.parameterIndex = c.parameterIndex(cond.parameter);
                if (cond.parameterIndex < 0) fail(entry, "unknown parameter \"" + cond.parameter + "\"");
                cond.value = boolean(p.value(), "conditions", entry);
                t.conditions.push_back(std::move(cond));
            }
        }
        if (auto it = j.find("exitTime"); it != j.end()) {
            t.hasExitTime = true;
            t.exitTime = number(*it, "exitTime", entry);
            if (t.exitTime < 0) fail(entry, "exit time must not be negative");
            // A held non-looping state never passes normalized time 1.
            if (t.fromIndex >= 0 && !c.states[static_cast<size_t>(t.fromIndex)].loop && t.exitTime > 1)
                fail(entry, "exit time " + std::to_string(t.exitTime) + " is past the end of non-looping state \"" +
                                t.from + "\"");
        }
        // Entering a state puts it at time 0, where such a transition is due again: the state
        // would restart at every update and never play (its events at 0 firing every frame).
        if (t.fromIndex >= 0 && t.fromIndex == t.toIndex && instant(t))
            fail(entry, "a transition from a state to itself at exit time 0 restarts it at every update; give it an exit time "
                        "above 0");
        return t;
    }

    // Due as soon as its state is entered: no exit time to wait for.
    static bool instant(const AnimationTransition& t) { return !t.hasExitTime || t.exitTime <= 0; }

    // Transitions at exit time 0 without conditions pass a state on at its first update; a ring
    // of them never rests in any state.
    void refuseInstantCycle(const AnimationController& c) const {
        const int n = static_cast<int>(c.states.size());
        std::vector<std::vector<int>> next(static_cast<size_t>(n));
        for (const AnimationTransition& t : c.transitions) {
            if (!instant(t) || !t.conditions.empty()) continue;
            for (int from = 0; from < n; ++from)
                if (t.fromIndex == from || (t.fromIndex < 0 && from != t.toIndex))
                    next[static_cast<size_t>(from)].push_back(t.toIndex);
        }
        // Depth-first search; `path` holds the states on the current road.
        std::vector<int> mark(static_cast<size_t>(n), 0);  // 0 unseen, 1 on the road, 2 done
        std::vector<int> path;
        std::function<void(int)> visit = [&](int s) {
            mark[static_cast<size_t>(s)] = 1;
            path.push_back(s);
            for (int to : next[static_cast<size_t>(s)]) {
                if (mark[static_cast<size_t>(to)] == 1) {
                    std::string ring;
                    for (auto it = std::find(path.begin(), path.end(), to); it != path.end(); ++it)
                        ring += c.states[static_cast<size_t>(*it)].name + " -> ";
                    fail("transitions", "the states " + ring + c.states[static_cast<size_t>(to)].name +
                                            " pass each other on at exit time 0 without conditions, so none of them ever plays");
                }
                if (mark[static_cast<size_t>(to)] == 0) visit(to);
            }
            path.pop_back();
            mark[static_cast<size_t>(s)] = 2;
        };
        for (int s = 0; s < n; ++s)
            if (mark[static_cast<size_t>(s)] == 0) visit(s);
    }

    static bool someTypeAnswers(std::string_view operation) {
        for (const auto& type : Registry::global().types())
            for (const auto& op : type->operations)
                if (op.name == operation) return true;
        return false;
    }

    std::string file_;
};

}  // namespace

// --- the system ------------------------------------------------------------------------------

/// Advances every active animator in the frame's animation phase and caches this world's
/// loaded controllers.
class AnimationSystem : public System {
public:
    void phase(Phase p) override {
        if (p != Phase::Animation) return;
        // Animators are advanced in hierarchy order. The order is worked out again only when
        // objects or components came, went or moved, from the animators alive (few), so a
        // steady frame walks no tree and a spawn walks none either.
        if (listedVersion_ != world().hierarchyVersion()) {
            listInHierarchyOrder();
            listedVersion_ = world().hierarchyVersion();
        }
        // Snapshot by id first: an event handler may destroy objects or replace the scene.
        batch_.clear();
        for (Animator* a : found_) batch_.push_back({a->gameObject().id(), a});
        const float dt = world().time().deltaTime;
        for (const Entry& e : batch_) {
            if (!world().alive(e.object)) continue;
            Animator& a = *e.animator;
            if (!a.enabled || !a.gameObject().activeInHierarchy()) continue;
            a.advance(dt);
        }
    }

    void add(Animator& a) {
        animators_.push_back(&a);
        listedVersion_ = UINT64_MAX;
    }
    void remove(Animator& a) {
        std::erase(animators_, &a);
        std::erase(found_, &a);
    }

    std::unordered_map<std::string, std::shared_ptr<const AnimationController>> cache;

private:
    struct Entry {
        ObjectId object;
        Animator* animator;
    };
    struct Placed {
        Animator* animator;
        size_t keyBegin, keyEnd;  // its place in keys_
    };

    // Appends the place of `a` in hierarchy order to keys_: the sibling index (+1) of each object
    // from its root down, then 0 and the component's index, so an object's components come before
    // its children's and siblings compare by index. False when `a` is not in the hierarchy
    // (a parked copy).
    bool appendKey(const Animator& a) {
        const size_t begin = keys_.size();
        const GameObject& object = a.gameObject();
        const GameObject* o = &object;
        for (; o->parent(); o = o->parent()) keys_.push_back(o->siblingIndex() + 1);
        const auto& roots = world().roots();
        const auto root = std::find(roots.begin(), roots.end(), o);
        if (root == roots.end() || o->destroyed()) {
            keys_.resize(begin);
            return false;
        }
        keys_.push_back(static_cast<int>(root - roots.begin()) + 1);
        std::reverse(keys_.begin() + static_cast<long>(begin), keys_.end());
        keys_.push_back(0);
        const auto& components = object.components();
        for (size_t i = 0; i < components.size(); ++i)
            if (components[i].get() == &a) keys_.push_back(static_cast<int>(i));
        return true;
    }

    void listInHierarchyOrder() {
        keys_.clear();
        placed_.clear();
        for (Animator* a : animators_) {
            const size_t begin = keys_.size();
            if (appendKey(*a)) placed_.push_back({a, begin, keys_.size()});
        }
        std::sort(placed_.begin(), placed_.end(), [this](const Placed& x, const Placed& y) {
            return std::lexicographical_compare(keys_.begin() + static_cast<long>(x.keyBegin),
                                                keys_.begin() + static_cast<long>(x.keyEnd),
                                                keys_.begin() + static_cast<long>(y.keyBegin),
                                                keys_.begin() + static_cast<long>(y.keyEnd));
        });
        found_.clear();
        for (const Placed& p : placed_) found_.push_back(p.animator);
    }

    std::vector<Animator*> animators_;  // every woken animator alive, in no particular order
    std::vector<Animator*> found_;      // those in the hierarchy, in hierarchy order
    std::vector<int> keys_;
    std::vector<Placed> placed_;
    uint64_t listedVersion_ = UINT64_MAX;
    std::vector<Entry> batch_;
};
SD_REGISTER_SYSTEM(AnimationSystem);

std::shared_ptr<const AnimationController> loadAnimationController(World& world, std::string_view name) {
    auto& cache = world.system<AnimationSystem>().cache;
    std::string key(name);
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    std::string file = world.assetPath("animation", name);
    if (name.empty()) throw LoadError(file + ": no controller name given");
    Json root = world.loadJsonAsset("animation", name);
    auto controller = std::make_shared<const AnimationController>(ControllerReader(file).read(root, key));
    cache.emplace(std::move(key), controller);
    return controller;
}

// --- the animator ----------------------------------------------------------------------------

void Animator::describe(TypeBuilder<Animator>& t) {
    t.field("controller", &Animator::controller);
    t.field("speed", &Animator::speed);
    t.state("state", &Animator::stateName_);
}
// Preparing a scene reads the controllers it names ahead, through this loader.
namespace {
[[maybe_unused]] const bool kControllerLoaderSet = (ScenePreparer::setControllerLoader([](World& world, std::string_view name) {
                                       loadAnimationController(world, name);
                                   }),
                                   true);
}  // namespace

SD_REGISTER_COMPONENT(Animator);

void Animator::awake() {
    if (!listed_) {
        world().system<AnimationSystem>().add(*this);
        listed_ = true;
    }
    data_.reset();
    current_ = -1;
    pending_ = -1;
    stateTime_ = 0;
    loops_ = 0;
    atStart_ = false;
    stateName_.clear();
    params_.clear();
    if (controller.empty()) {
        logError("Animator on \"" + gameObject().path() + "\" has no controller");
        return;
    }
    try {
        data_ = loadAnimationController(world(), controller);
        // Room for the longest state name, so that changing states never allocates.
        size_t longest = 0;
        for (const auto& st : data_->states) longest = std::max(longest, st.name.size());
        stateName_.reserve(longest);
    } catch (const LoadError& e) {
        logError(e.what());
        return;
    }
    for (const auto& p : data_->parameters) params_.push_back(p.second);
    // The default state is entered at the first animation update, like a play request.
    pending_ = data_->stateIndex(data_->defaultState);
}

void Animator::onDestroy() {
    if (listed_) world().system<AnimationSystem>().remove(*this);
    listed_ = false;
}

void Animator::Play(std::string_view stateName) {
    if (!data_) return;  // inert: its load error was logged at awake
    int index = data_->stateIndex(stateName);
    if (index < 0) {
        logError("Animator on \"" + gameObject().path() + "\": unknown state \"" + std::string(stateName) + "\"");
        return;
    }
    pending_ = index;
}

bool Animator::IsName(std::string_view stateName) const {
    return current_ >= 0 && data_->states[static_cast<size_t>(current_)].name == stateName;
}

float Animator::CurrentLength() const {
    return current_ >= 0 ? data_->states[static_cast<size_t>(current_)].length : 0.0f;
}

const std::string& Animator::CurrentStateName() const { return stateName_; }

double Animator::normalized() const {
    if (current_ < 0) return 0;
    return loops_ + stateTime_ / data_->states[static_cast<size_t>(current_)].length;
}

float Animator::NormalizedTime() const { return static_cast<float>(normalized()); }

void Animator::SetBool(std::string_view parameter, bool value) {
    if (!data_) return;
    int index = data_->parameterIndex(parameter);
    if (index < 0) {
        logError("Animator on \"" + gameObject().path() + "\": unknown parameter \"" + std::string(parameter) + "\"");
        return;
    }
    params_[static_cast<size_t>(index)] = value;
}

bool Animator::GetBool(std::string_view parameter) const {
    if (!data_) return false;
    int index = data_->parameterIndex(parameter);
    if (index < 0) {
        logError("Animator on \"" + gameObject().path() + "\": unknown parameter \"" + std::string(parameter) + "\"");
        return false;
    }
    return params_[static_cast<size_t>(index)];
}

void Animator::enter(int state) {
    current_ = state;
    stateTime_ = 0;
    loops_ = 0;
    atStart_ = true;
    stateName_ = data_->states[static_cast<size_t>(state)].name;
}

// Delivers the current state's events with from < time <= to (from <= time when includeFrom).
// Returns false when delivery must stop: the object is gone or inactive, or a handler asked for
// another state (the rest of this state's step no longer applies).
bool Animator::fireEvents(double from, double to, bool includeFrom) {
    // Hold the data and the identity locally: a handler may replace the scene, freeing `this`.
    std::shared_ptr<const AnimationController> data = data_;
    const AnimationStateData& s = data->states[static_cast<size_t>(current_)];
    GameObject& object = gameObject();
    World& w = object.world();
    const ObjectId id = object.id();
    for (const AnimationEvent& e : s.events) {
        if (e.time > to) break;
        if (e.time < from || (e.time == from && !includeFrom)) continue;
        sendMessage(object, e.operation, e.argument);
        if (!w.alive(id) || !object.activeInHierarchy() || !enabled || pending_ >= 0) return false;
    }
    return true;
}

bool Animator::exitTimeReached(const AnimationTransition& t, double before, double after, bool fromStart) const {
    if (!t.hasExitTime) return true;
    if (!data_->states[static_cast<size_t>(current_)].loop) return after >= t.exitTime;
    // A looping state passes its exit time once per cycle (exitTime, exitTime + 1, ...): the
    // transition may fire only in the update that crosses one of those points.
    if (after < t.exitTime) return false;
    double point = t.exitTime + std::floor(after - t.exitTime);
    return point > before || (fromStart && point == before);
}

// At most one transition per update: those from any state first, then those from the current
// state, each group in file order. A transition from any state into the current state would
// restart it every frame, so it is skipped; one from the state itself restarts it.
void Animator::takeTransition(double before, bool fromStart) {
    const double after = normalized();
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<int>& candidates =
            pass == 0 ? data_->fromAnyState : data_->fromState[static_cast<size_t>(current_)];
        for (int index : candidates) {
            const AnimationTransition& t = data_->transitions[static_cast<size_t>(index)];
            if (pass == 0 && t.toIndex == current_) continue;
            bool conditionsHold = true;
            for (const AnimationCondition& c : t.conditions)
                if (params_[static_cast<size_t>(c.parameterIndex)] != c.value) conditionsHold = false;
            if (!conditionsHold || !exitTimeReached(t, before, after, fromStart)) continue;
            enter(t.toIndex);
            return;
        }
    }
}

void Animator::advance(float dt) {
    if (!data_) return;
    if (pending_ >= 0) {
        enter(pending_);
        pending_ = -1;
    }
    if (current_ < 0) return;
    const AnimationStateData& s = data_->states[static_cast<size_t>(current_)];
    const double step = static_cast<double>(dt) * speed * s.speed;
    const double before = normalized();
    const bool fromStart = atStart_;

    if (step > 0 && std::isfinite(step)) {
        atStart_ = false;
        const double length = s.length;
        const double t0 = stateTime_;
        const double t1 = t0 + step;
        if (!s.loop) {
            stateTime_ = std::min(t1, length);  // holds at its end
            if (!fireEvents(t0, stateTime_, fromStart)) return;
        } else if (step >= length) {
            // A whole cycle or more in one step: every event fires once, in playback order.
            const double cycles = std::floor(t1 / length);
            stateTime_ = std::fmod(t1, length);
            loops_ += static_cast<int>(std::min(cycles, 1e6));
            if (!fireEvents(t0, length, fromStart)) return;
            if (!fireEvents(0, t0, !fromStart)) return;
        } else if (t1 >= length) {
            // Wraps once: the events after the old time, then those of the new cycle up to the new time.
            stateTime_ = t1 - length;
            loops_ += 1;
            if (!fireEvents(t0, length, fromStart)) return;
            if (!fireEvents(0, stateTime_, true)) return;
        } else {
            stateTime_ = t1;
            if (!fireEvents(t0, t1, fromStart)) return;
        }
    }
    takeTransition(before, fromStart);
}

}  // namespace engine
