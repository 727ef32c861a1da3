/*
 * Turns JSON descriptions into live object trees in three steps: build the objects and components,
 * run the work queued meanwhile, then wake the components. Each file being built has its own
 * Loader, which tracks where it is so that an error can name file, object, component and field. A
 * template inside an object is built by a nested Loader that shares the outer awake list, and its
 * queued work runs before the outer object's own settings are applied. The nesting depth and the
 * chain of files live in World, so they span all these loaders. When a load fails, the roots
 * recorded by the loader are the handle for removing what was half built.
 */
#include "platform/scene/world.h"

// Building objects from JSON: the loader of scenes, templates and spawned copies.
#include <algorithm>
#include <filesystem>
#include <iterator>
#include <type_traits>

#include "platform/base/log.h"
#include "platform/base/text_escape.h"
#include "platform/scene/describe.h"
#include "platform/scene/scheduler.h"
#include "platform/scene/template.h"
#include "platform/scene/world_parts.h"

namespace engine {

// --- loading objects from JSON -------------------------------------------------------------------

namespace {

// Holds the state of one load and serves as the context that field readers call back into. After a
// failure it is abandoned, not reused: fail() leaves the location fields as they were at the
// throw.
class Loader final : public LoadContext {
public:
    Loader(World& world, std::string file, bool isTemplate, std::vector<Component*>* awakeList)
        : world_(world), file_(std::move(file)), isTemplate_(isTemplate), awake_(awakeList) {}

    [[noreturn]] void fail(std::string_view message) override { throw LoadError(locate(message)); }

    // Only the parts that are set appear, so a failure inside a field reads like "a.json: object
    // 'Tank/Gun': component 'Turret': field 'speed': ..." and one in a plain object stops after
    // the object's path.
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

    // The current location is stored with the fix-up, because by the time it runs the loader has
    // moved on to other objects and an error would otherwise name the wrong place.
    void defer(std::function<void(LoadContext&)> fixup) override {
        deferred_.push_back({std::move(fixup), objectPath_, component_, fieldPath_});
    }

    // In a template the path starts below the root, so "Body/Gun" is looked up from the root's
    // children and "" or "." is the root itself. In a scene the first step names a top-level
    // object: "Tank/Body/Gun" finds a root "Tank" and asks it for "Body/Gun". Objects not built
    // yet cannot be found, so references have to wait for runDeferred().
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
            // No return on a miss: several roots may share a name, and a later one may have the
            // child.
            if (GameObject* f = r->findChild(path.substr(slash + 1))) return f;
        }
        return nullptr;
    }

    TemplateRef loadTemplate(std::string_view name) override {
        try {
            return world_.loadTemplate(name);
        } catch (const LoadError& e) {
            // Thrown again through fail() so that the message also names the object or field that
            // asked for the template.
            fail(std::string("template \"") + std::string(name) + "\": " + e.what());
        }
    }

    World* world() override { return &world_; }

    bool assetExists(std::string_view folder, std::string_view name) override {
        // A refused name counts as missing and is never turned into a path.
        if (!safeAssetName(name)) return false;
        for (const char* ext : {".json", ".png", ".wav"})
            if (std::filesystem::exists(world_.assetPath(folder, name, ext))) return true;
        return false;
    }

    GameObject* build(const Json& j, GameObject* parent, const std::string& parentPath);

    // Must run after the whole tree is built, since fix-ups look up objects anywhere in it. They
    // run in the order they were queued, which the rule checks of addComponents() depend on.
    void runDeferred() {
        for (size_t i = 0; i < deferred_.size(); ++i) {
            // Moved out before the call, and the size is read again on each round, because a
            // fix-up may call defer() itself. That can reallocate the vector, and the new entry
            // still runs in this pass.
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
            // With three problems, two are logged and the third is thrown. They go out as stored:
            // the location was cleared above, so nothing can be added to them here.
            std::vector<std::string> problems = std::move(contractProblems_);
            contractProblems_.clear();
            for (size_t i = 0; i + 1 < problems.size(); ++i) logError(problems[i]);
            throw LoadError(problems.back());
        }
    }

    std::vector<GameObject*> roots_;  // top-level objects of a scene load
    // The first object a template load creates. It anchors resolvePath() and lets
    // instantiateTemplate() remove a partial tree.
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
    // Borrowed from the caller and shared with nested template loads. Components stand in it in
    // creation order, which is the order awakeAll() follows.
    std::vector<Component*>* awake_;
    std::vector<Deferred> deferred_;
    std::vector<std::string> contractProblems_;
    std::string objectPath_;
    std::string component_;
};

// The keys build() accepts. A new key must be added here as well as handled there, or every object
// using it fails to load.
const char* const kObjectKeys[] = {"name",  "active", "template",   "position", "rotation",
                                   "scale", "rect",   "components", "children", "keepOnLoad"};

// Absent keys leave the object as it is, so an object made from a template keeps the template's
// values except where its own JSON overrides them.
void Loader::applyPlacement(const Json& j, GameObject& o) {
    auto vec3 = [&](const char* key, Vec3& out) {
        if (!j.contains(key)) return;
        // Pushed around the read so that an error raised inside the codec names this key. The pop
        // is skipped on a throw, which is harmless because the load ends there.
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
        // Only true has an effect: false on an object made from a template does not undo a true
        // set inside that template.
        if (keep) world_.keepOnLoad(o);
        popField();
    }
}

// Adds to whatever components the object already has, such as those from its template. Waking is
// deferred so that no component's awake() runs before its fields are read and its references
// resolved.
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
        // Set before the type is checked, so that the error for an unknown type carries its name.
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
    // Undone by the destructor, so the depth is right again even when a build throws. An object
    // made from a template uses two levels: its own and that of the template's root.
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

// Files {a, b} with last c give "a -> b -> c"; an empty list gives just the last name.
std::string chainOf(const std::vector<std::string>& files, const std::string& last) {
    std::string s;
    for (const auto& f : files) s += f + " -> ";
    return s + last;
}

// Creates one object and, recursively, its children, or throws LoadError. The parent path serves
// only error messages. The order matters: name and keys are checked before anything is created,
// the object is recorded as a root before steps that can fail, and placement comes after the
// template so that it overrides it.
GameObject* Loader::build(const Json& j, GameObject* parent, const std::string& parentPath) {
    World::LoadNesting& nesting = world_.loadNesting();
    NestingLevel level(nesting);
    // Depth equal to the limit is still accepted. The message splits the file chain into all but
    // the last and the last, which needs at least one entry, hence the test for an empty chain.
    if (level.tooDeep())
        fail("objects nested deeper than " + std::to_string(World::kMaxObjectDepth) + " levels, in " +
             (nesting.files.empty() ? file_ : chainOf({nesting.files.begin(), nesting.files.end() - 1}, nesting.files.back())));
    if (!j.is_object()) fail("an object must be a JSON object");
    std::string name = "Object";
    if (j.contains("name")) {
        if (!j["name"].is_string()) fail("\"name\" must be a text");
        name = j["name"].get<std::string>();
        if (const std::string why = badNameReason(name); !why.empty()) {
            // The error is placed at the parent, so the bad name appears only in its escaped and
            // shortened form and not in the object path.
            objectPath_ = parentPath;
            fail("the name \"" + escapeControl(shortenedText(name)) + "\" " + why);
        }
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
        // Searching the whole chain also catches indirect loops: with files a and b in build, b
        // asking for a gives "a -> b -> a". Using one template twice side by side is fine, as its
        // file leaves the chain once it is built.
        if (std::find(files.begin(), files.end(), t->file()) != files.end())
            fail("template \"" + t->name() + "\" contains itself: " + chainOf(files, t->file()));
        try {
            o = world_.instantiateTemplate(*t, parent, *awake_);
        } catch (const LoadError& e) {
            fail(std::string("in template \"") + t->name() + "\": " + e.what());
        }
        // Without a "name" key the template root keeps its own name; the default "Object" must not
        // replace it.
        if (j.contains("name")) o->setName(name);
    } else {
        o = &world_.createObject(name, parent);
    }
    if (isTemplate_ && !templateRoot_) templateRoot_ = o;
    if (!isTemplate_ && !parent) roots_.push_back(o);
    // A copy is needed: each child's build() overwrites objectPath_ while still reading its parent
    // path by reference.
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

// Components are woken only after their tree is complete. The counter, unlike a flag, stays right
// when an awake() spawns something and enters here again, and the guard lowers it even if an
// awake() throws.
void World::awakeAll(const std::vector<Component*>& list) {
    ++waking_;
    struct Done {
        int& depth;
        ~Done() { --depth; }
    } done{waking_};
    for (Component* c : list) {
        // An earlier awake() may have destroyed this component's object or led to the component
        // being woken already.
        if (!alive(c->gameObject().id()) || c->awoken()) continue;
        c->markAwoken();
        c->awake();
    }
}

// Builds and resolves the tree but wakes nothing; the caller does that through the awake list. On
// failure the tree is removed and the exception passed on, and the list may still name the removed
// components, so it must then be dropped.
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

// Unlike spawn(), failures reach the caller as exceptions. Components wake only once the object is
// complete and its fix-ups have run.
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

// Returns nullptr after reporting when the template is missing or fails to build. Position and
// rotation are in world space and replace those of the template's root.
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
    // Attached after placing, keeping the world placement, so the parent's transform does not
    // shift the copy. Both steps come before awakeAll(), so awake() already sees the final place
    // and parent.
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

// One loader serves all top-level objects, so a reference may point to an object listed later.
// Nothing is woken here; on true the caller still has to wake the list. On false it must not use
// the list, which can name components of objects removed here.
bool World::buildScene(const std::string& name, const Json& scene, std::vector<Component*>& awakeList) {
    const std::string file = assetPath("scenes", name);
    Loader loader(*this, file, /*isTemplate=*/false, &awakeList);
    FileInBuild inBuild(loadNesting_, file);
    try {
        for (const Json& oj : scene["objects"]) loader.build(oj, nullptr, "");
        loader.runDeferred();
    } catch (const LoadError& e) {
        logError(std::string("scene \"") + name + "\" cannot be loaded: " + e.what());
        for (GameObject* r : loader.roots_) destroyNow(*r);
        // Completes the removal before returning, so that the failed scene's objects do not linger
        // as pending destruction.
        flushDestroyed();
        return false;
    }
    return true;
}

}  // namespace engine
