#include "platform/scene/world.h"

// Pooled copies: parking a template's copies and putting them back as the template made them.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <type_traits>

#include "platform/base/log.h"
#include "platform/scene/describe.h"
#include "platform/scene/scheduler.h"
#include "platform/scene/template.h"
#include "platform/scene/world_parts.h"

namespace engine {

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

}  // namespace engine
