// The content check: every scene and every template under the assets folder is loaded through a
// World, as the game loads them (the loader holds each component to the local rules of its data
// contract), and then every declared name is held against the content: scenes that exist,
// catalogue items of the right type, effects, sounds and stages registered in the scene that uses
// them (through the templates it may spawn, too), and the names each component type's code asks
// for. A few rules that join several assets stay here (a fighter's starting hit points, an enemy
// index within the battle's enemy list, the catalogue, the title's links, the models that meshes and
// bodies name: each loads, and a body's joints rest where its parts do). Every problem is one
// line naming the file and the entry.
#include "app/content_check.h"

#include <algorithm>
#include <filesystem>
#include <glm/gtc/matrix_transform.hpp>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "combat/game_manager.h"
#include "core/vocabulary.h"
#include "menus/select_stage.h"
#include "menus/title_script.h"
#include "platform/systems/animation.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/media/mesh.h"
#include "platform/media/model.h"
#include "platform/media/skinned_body.h"
#include "platform/scene/registry.h"
#include "platform/scene/template.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"
#include "progress/equipment.h"
#include "progress/equipment_data.h"
#include "progress/save_player.h"

namespace {

namespace fs = std::filesystem;
using engine::Json;
using engine::NameKind;

std::vector<std::string> assetNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") names.push_back(it->path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The error lines logged since `from` (each after `prefix`), or `fallback` (when not empty) if
// there were none.
void collectErrors(engine::LogCursor from, const std::string& fallback, std::vector<std::string>& problems,
                   const std::string& prefix = "") {
    size_t before = problems.size();
    engine::Log::instance().read(from, [&](const engine::LogLine& l) {
        if (l.level == engine::LogLevel::Error) problems.push_back(prefix + l.text);
    });
    if (problems.size() == before && !fallback.empty()) problems.push_back(fallback);
}

std::string quote(const std::string& s) { return "\"" + s + "\""; }

// What one scene or template, as loaded, names and registers.
struct Usage {
    std::string file;  // relative to the assets folder, for messages
    struct Use {
        NameKind kind;
        std::string group;  // items: the type the item must have
        std::string name;
        std::string where;  // "FILE: object 'PATH': TYPE.FIELD"
    };
    struct Declaration {
        NameKind kind;
        std::string name;
        bool unique;
        std::string where;
        engine::TemplateRef pref;  // the template registered under the name, if any
    };
    struct Request {
        engine::NameRequest request;
        std::string where;
    };
    std::vector<Use> uses;
    std::vector<Declaration> declared;
    std::vector<Request> requests;
    std::set<std::string> templates;  // templates its fields name (it may spawn them)
    std::set<std::type_index> types;  // its component types
    std::vector<std::string> problems;

    bool declares(NameKind kind, const std::string& name) const { return declaration(kind, name) != nullptr; }
    const Declaration* declaration(NameKind kind, const std::string& name) const {
        for (const auto& d : declared)  // the first entry of a name wins, as in the registries
            if (d.kind == kind && d.name == name) return &d;
        return nullptr;
    }
};

// Collects the names of one component's designer values.
class NameCollector final : public engine::FieldVisitor {
public:
    NameCollector(Usage& usage, std::string prefix) : usage_(usage), prefix_(std::move(prefix)) {}

    void text(const engine::FieldRules& r, const std::string& v) override {
        if (r.shouldBeSet && v.empty()) problem("is not set");
        if (r.names != NameKind::None && !v.empty()) usage_.uses.push_back({r.names, r.nameGroup, v, here()});
        if (r.declares != NameKind::None) {
            usage_.declared.push_back({r.declares, v, r.unique, here(), nullptr});
            if (inRecord_) recordDeclaration_ = usage_.declared.size() - 1;
        }
    }
    void reference(const engine::FieldRules& r, bool set) override {
        if (r.shouldBeSet && !set) problem("is not set");
    }
    void templateRef(const engine::FieldRules& r, const engine::TemplateRef& t) override {
        if (r.shouldBeSet && !t) problem("names no template");
        if (!t) return;
        usage_.templates.insert(t->name());
        if (inRecord_ && recordDeclaration_ != kNone) usage_.declared[recordDeclaration_].pref = t;
    }
    void list(const engine::FieldRules& r, size_t size) override {
        if (r.shouldBeSet && size == 0) problem("is an empty list");
    }
    void beginRecord() override {
        inRecord_ = true;
        recordDeclaration_ = kNone;
    }
    void endRecord() override { inRecord_ = false; }

private:
    std::string here() const { return prefix_ + where(); }
    void problem(const std::string& what) { usage_.problems.push_back(here() + " " + what); }
    static constexpr size_t kNone = static_cast<size_t>(-1);
    Usage& usage_;
    std::string prefix_;
    bool inRecord_ = false;
    size_t recordDeclaration_ = kNone;
};

// What the argument of `operation` names for the components of `o` that answer it: the events of
// an animator go to its own object, so an event nothing there answers names nothing.
NameKind argumentNames(const engine::GameObject& o, const std::string& operation) {
    for (const auto& c : o.components())
        if (const engine::ComponentType* type = c->type())
            for (const auto& op : type->operations)
                if (op.name == operation && op.argumentNames != NameKind::None) return op.argumentNames;
    return NameKind::None;
}

void collectAnimator(const engine::Animator& animator, Usage& usage) {
    const engine::AnimationController* c = animator.data();
    if (!c) return;  // a controller that failed to load was reported by the load
    const std::string file = "animation/" + c->name + ".json";
    for (const auto& state : c->states)
        for (size_t i = 0; i < state.events.size(); ++i) {
            const engine::AnimationEvent& e = state.events[i];
            const NameKind kind = argumentNames(animator.gameObject(), e.operation);
            if (kind == NameKind::None || e.argument.kind != engine::OpArg::Kind::Text) continue;
            usage.uses.push_back({kind, "", e.argument.text,
                                  file + ": state " + quote(state.name) + ", events[" + std::to_string(i) + "] (" + e.operation + ")"});
        }
}

// Every part below `o` by name (the first of each name, as the renderer finds bones), resting
// where its local placements put it in `o`'s space.
void partRests(const engine::GameObject& o, const glm::mat4& space, std::vector<engine::PartRest>& out) {
    for (const engine::GameObject* child : o.children()) {
        const glm::mat4 m = glm::scale(glm::translate(space, child->localPosition) * glm::mat4_cast(child->localRotation), child->localScale);
        bool known = false;
        for (const engine::PartRest& p : out) known = known || p.name == child->name();
        if (!known) out.push_back({child->name(), engine::Vec3(m[3])});
        partRests(*child, m, out);
    }
}

// A model a mesh or a body names must load, and a body's must fit the parts below it.
void checkModel(const engine::GameObject& o, const engine::Component& c, const std::string& prefix, Usage& usage) {
    const auto* body = dynamic_cast<const engine::SkinnedBody*>(&c);
    const auto* mesh = dynamic_cast<const engine::MeshRenderer*>(&c);
    const std::string& name = body ? body->model : mesh ? mesh->model : std::string();
    if (name.empty()) return;
    try {
        const engine::ModelData model = engine::loadModel(o.world().assetsDir(), name);
        if (!body) return;
        std::vector<engine::PartRest> parts;
        partRests(o, glm::mat4(1.0f), parts);
        const std::string wrong = engine::jointMismatch(model, parts);
        if (!wrong.empty()) usage.problems.push_back(prefix + ".model: \"" + name + "\" does not fit the parts: " + wrong);
    } catch (const engine::LoadError& e) {
        usage.problems.push_back(prefix + ".model: " + e.what());
    }
}

void collectObject(const engine::GameObject& o, const std::string& rootPath, Usage& usage) {
    const std::string path = rootPath.empty() ? o.name() : rootPath + "/" + o.name();
    for (const auto& c : o.components()) {
        const engine::ComponentType* type = c->type();
        if (!type) continue;
        const std::string prefix = usage.file + ": object '" + path + "': " + type->name;
        usage.types.insert(type->type);
        for (const auto& r : type->requests) usage.requests.push_back({r, prefix});
        NameCollector names(usage, prefix + ".");
        type->visitFields(*c, names);
        if (const auto* animator = dynamic_cast<const engine::Animator*>(c.get())) collectAnimator(*animator, usage);
        checkModel(o, *c, prefix, usage);
    }
    for (const engine::GameObject* child : o.children()) collectObject(*child, path, usage);
}

std::string typeName(std::type_index t) {
    const engine::ComponentType* type = engine::Registry::global().find(t);
    return type ? type->name : std::string("?");
}

class DesignerDataCheck {
public:
    DesignerDataCheck(const engine::World& world, std::map<std::string, Usage> scenes, std::map<std::string, Usage> templates,
                      std::vector<std::string>& problems)
        : world_(world), scenes_(std::move(scenes)), templates_(std::move(templates)), problems_(problems) {}

    void run() {
        readCatalogue();
        for (auto* u : all()) {
            for (const auto& p : u->problems) report(p);
            checkGlobalNames(*u);
        }
        checkUniqueDeclarations();
        for (const auto& [name, scene] : scenes_) checkSceneScope(scene);
    }

private:
    std::vector<Usage*> all() {
        std::vector<Usage*> out;
        for (auto& [n, u] : scenes_) out.push_back(&u);
        for (auto& [n, u] : templates_) out.push_back(&u);
        return out;
    }
    void report(const std::string& line) {
        if (reported_.insert(line).second) problems_.push_back(line);
    }

    // --- the item catalogue -------------------------------------------------------------------

    void readCatalogue() {
        bool usesItems = false;
        for (auto* u : all())
            for (const auto& use : u->uses) usesItems = usesItems || use.kind == NameKind::Item;
        std::error_code ec;
        const bool present = fs::exists(world_.assetPath("Resources", "EquipmentDataSetting"), ec);
        if (!present && !usesItems) return;  // content without items needs no catalogue
        checkItems_ = true;
        for (auto& p : EquipmentData::checkAsset(world_)) report(p);
        try {
            auto data = EquipmentData::fromJson(world_.loadJsonAsset("Resources", "EquipmentDataSetting"), "");
            for (size_t i = 0; i < data->ItemID().size(); ++i)
                items_.emplace(data->ItemID()[i], Item{engine::enumName(data->TypeEquipments()[i])});
        } catch (const engine::LoadError&) {
            // Reported by checkAsset; ids are then checked against an empty catalogue.
        }
    }

    // --- names that mean the same everywhere: scenes and items ----------------------------------

    void checkGlobalNames(const Usage& u) {
        for (const auto& [request, where] : u.requests)
            if (request.kind == NameKind::Scene && !scenes_.count(request.name))
                report(where + " asks for the scene " + quote(request.name) + ", which does not exist");
        for (const auto& use : u.uses) {
            if (use.kind == NameKind::Scene && !scenes_.count(use.name))
                report(use.where + " loads the scene " + quote(use.name) + ", which does not exist");
            if (use.kind == NameKind::Item && checkItems_) {
                auto item = items_.find(use.name);
                if (item == items_.end())
                    report(use.where + " names the item " + quote(use.name) + ", which the catalogue does not hold");
                else if (!use.group.empty() && item->second.type != use.group)
                    report(use.where + " names the item " + quote(use.name) + " of another slot than " + use.group);
            }
        }
    }

    void checkUniqueDeclarations() {
        std::map<std::pair<NameKind, std::string>, std::string> first;
        for (auto* u : all())
            for (const auto& d : u->declared) {
                if (!d.unique) continue;
                auto [at, fresh] = first.emplace(std::make_pair(d.kind, d.name), d.where);
                if (!fresh)
                    report(d.where + " " + quote(d.name) + " repeats " + at->second + "; " + engine::nameKindWord(d.kind) +
                           " names must be distinct");
            }
    }

    // --- names a scene must register: its own uses and those of the templates it may spawn ------

    void reach(const Usage& u, std::vector<const Usage*>& out, std::set<std::string>& seen) const {
        out.push_back(&u);
        for (const auto& t : u.templates) {
            auto it = templates_.find(t);
            if (it != templates_.end() && seen.insert(t).second) reach(it->second, out, seen);
        }
    }

    void checkSceneScope(const Usage& scene) {
        std::vector<const Usage*> reached;
        std::set<std::string> seen;
        reach(scene, reached, seen);
        for (const Usage* u : reached) {
            for (const auto& use : u->uses) {
                if (use.kind != NameKind::Effect && use.kind != NameKind::Sound && use.kind != NameKind::Stage) continue;
                if (!scene.declares(use.kind, use.name))
                    report(use.where + " names the " + engine::nameKindWord(use.kind) + " " + quote(use.name) + ", which " +
                           scene.file + " does not register");
            }
            for (const auto& [request, where] : u->requests) {
                if (request.kind == NameKind::Scene) continue;  // scenes are global, checked once
                const Usage::Declaration* d = scene.declaration(request.kind, request.name);
                if (!d) {
                    report(where + " asks for the " + engine::nameKindWord(request.kind) + " " + quote(request.name) + ", which " +
                           scene.file + " does not register");
                } else if (request.carrying != typeid(void) && d->pref && !rootCarries(*d->pref, typeName(request.carrying))) {
                    report(d->where + " registers " + quote(request.name) + " with the template " + quote(d->pref->name()) +
                           ", whose root has no " + typeName(request.carrying) + ", which " + where + " sets right after the spawn");
                }
            }
        }
    }

    static bool rootCarries(const engine::Template& t, const std::string& type) {
        const Json& root = t.root();
        if (auto it = root.find("components"); it != root.end() && it->is_array())
            for (const Json& c : *it)
                if (c.is_object() && c.value("type", "") == type) return true;
        return false;
    }

    struct Item {
        std::string type;
    };

    const engine::World& world_;
    std::map<std::string, Usage> scenes_;
    std::map<std::string, Usage> templates_;
    std::vector<std::string>& problems_;
    std::set<std::string> reported_;
    std::map<std::string, Item> items_;
    bool checkItems_ = false;
};

// The title's four addresses live in a settings file; each must pass the runtime's own rule.
void checkTitleLinks(const engine::World& world, std::vector<std::string>& problems) {
    const std::string file = std::string("Resources/") + TitleScript::LinksAssetName + ".json";
    Json links;
    try {
        links = world.loadJsonAsset("Resources", TitleScript::LinksAssetName);
    } catch (const engine::LoadError& e) {
        problems.push_back(e.what());
        return;
    }
    for (const char* key : {"urlFacebook", "urlTwiter", "urlRate", "urlMore"}) {
        auto it = links.is_object() ? links.find(key) : links.end();
        std::string url = (it != links.end() && it->is_string()) ? it->get<std::string>() : "";
        if (!engine::Application::isWebAddress(url))
            problems.push_back(file + ": " + key + " " + quote(url) + " is not an http:// or https:// address with a host");
    }
}

std::string formatNumber(double v) {
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// The rules that join the stage buttons to the battle they start, and the battle to the hit
// points of its fighters, held on the loaded scenes.
class BattleCheck {
public:
    BattleCheck(engine::World& world, const std::map<std::string, int>& itemHp, std::vector<std::string>& problems)
        : world_(world), itemHp_(itemHp), problems_(problems) {}

    // While the scene is loaded: its battle's enemy count, and its fighters' hit points.
    void onSceneLoaded(const std::string& name) {
        std::vector<GameManager*> managers;
        world_.findAll(managers, /*includeInactive=*/true);
        if (managers.empty()) return;
        GameManager& gm = *managers.front();
        enemies_[name] = gm.enemyList.size();
        const std::string where = "scenes/" + name + ".json: object '" + gm.gameObject().path() + "': GameManager.";
        for (const auto* list : {&gm.playerList, &gm.enemyList})
            for (const auto& t : *list)
                if (t) checkFighter(where + (list == &gm.playerList ? "playerList" : "enemyList"), *t);
    }
    // Stage buttons, once every scene's enemy count is known.
    void onStageButtons(const std::string& file, const std::vector<std::pair<std::string, const SelectStageObject*>>& buttons) {
        for (const auto& [path, b] : buttons) {
            auto it = enemies_.find(b->sceneLoadName);
            if (it == enemies_.end()) continue;  // no such scene (reported), or no battle there
            if (b->indexEnemy >= static_cast<int>(it->second))
                problems_.push_back(file + ": object '" + path + "': SelectStageObject.indexEnemy " + std::to_string(b->indexEnemy) +
                                    " is outside " + quote(b->sceneLoadName) + "'s enemyList of " + std::to_string(it->second) +
                                    " templates");
        }
    }
    bool knowsBattle(const std::string& scene) const { return enemies_.count(scene) > 0; }

private:
    // A fighter's hit points as a battle begins: its Status, or, when it wears equipment, the
    // items a fresh save equips.
    void checkFighter(const std::string& where, const engine::Template& t) {
        const Json& root = t.root();
        bool equipment = false;
        double hp = 0;
        bool status = false;
        if (auto it = root.find("components"); it != root.end() && it->is_array())
            for (const Json& c : *it) {
                const std::string type = c.is_object() ? c.value("type", "") : "";
                if (type == typeName(typeid(Status)) && !status) {
                    status = true;
                    if (c.contains("hp") && c["hp"].is_number()) hp = c["hp"].get<double>();
                }
                equipment = equipment || type == typeName(typeid(Equipment));
            }
        if (equipment) {
            hp = 0;
            for (const char* id : {SavePlayer::DefaultHead, SavePlayer::DefaultUpperBody, SavePlayer::DefaultLowerBody,
                                   SavePlayer::DefaultOneHand})
                if (auto it = itemHp_.find(id); it != itemHp_.end()) hp += it->second;
        }
        if (!(hp > 0))
            problems_.push_back(where + ": the fighter " + quote(t.name()) + " starts with hp " + formatNumber(hp) +
                                (equipment ? " from the items a fresh save wears" : "") + "; it must be positive");
    }

    engine::World& world_;
    const std::map<std::string, int>& itemHp_;
    std::vector<std::string>& problems_;
    std::map<std::string, size_t> enemies_;
};

}  // namespace

int runContentCheck(const std::string& assetsDir) {
    std::error_code ec;
    if (!fs::is_directory(assetsDir, ec)) {
        std::cout << "content check: no assets folder at " << assetsDir << "\n";
        return 1;
    }
    std::vector<std::string> problems;
    std::vector<std::string> scenes = assetNames(fs::path(assetsDir) / "scenes");
    std::vector<std::string> templates = assetNames(fs::path(assetsDir) / "templates");
    {
        engine::WorldConfig config;
        config.assetsDir = assetsDir;
        config.store = engine::SettingsStore::inMemory();
        config.application = std::make_unique<engine::Application>();
        engine::World world(std::move(config));
        world.setReportEveryContractProblem(true);
        auto& log = engine::Log::instance();

        std::map<std::string, int> itemHp;
        try {
            auto data = EquipmentData::fromJson(world.loadJsonAsset("Resources", "EquipmentDataSetting"), "");
            for (size_t i = 0; i < data->ItemID().size(); ++i) itemHp.emplace(data->ItemID()[i], data->Hp()[i]);
        } catch (const engine::LoadError&) {
            // Reported with the catalogue below.
        }
        BattleCheck battles(world, itemHp, problems);
        std::map<std::string, Usage> sceneUses, templateUses;
        std::map<std::string, std::vector<std::pair<std::string, const SelectStageObject*>>> stageButtons;
        std::vector<std::string> stageButtonFiles;
        for (const auto& name : scenes) {
            engine::LogCursor from = log.cursor();
            Usage& usage = sceneUses[name];
            usage.file = "scenes/" + name + ".json";
            std::vector<engine::ObjectId> kept;  // objects an earlier scene keeps on load (by id: memory is reused)
            for (const engine::GameObject* r : world.roots()) kept.push_back(r->id());
            try {
                // A scene can load and still log errors (an animation controller that fails, ...).
                if (!world.loadSceneNow(name)) {
                    collectErrors(from, "scene \"" + name + "\" cannot be loaded", problems);
                    continue;
                }
                collectErrors(from, "", problems, "scene \"" + name + "\": ");
                for (const engine::GameObject* r : world.roots())
                    if (std::find(kept.begin(), kept.end(), r->id()) == kept.end()) collectObject(*r, "", usage);
                battles.onSceneLoaded(name);
            } catch (const std::exception& e) {
                problems.push_back("scene \"" + name + "\": " + e.what());
            }
        }
        // Stage buttons need every battle's enemy count: a second pass over the scenes that have them.
        for (const auto& name : scenes) {
            bool hasButtons = false;
            for (const auto& use : sceneUses[name].uses) hasButtons = hasButtons || use.kind == NameKind::Stage;
            if (!hasButtons || !world.loadSceneNow(name)) continue;
            std::vector<SelectStageObject*> buttons;
            world.findAll(buttons, /*includeInactive=*/true);
            std::vector<std::pair<std::string, const SelectStageObject*>> list;
            for (const auto* b : buttons) list.emplace_back(b->gameObject().path(), b);
            battles.onStageButtons("scenes/" + name + ".json", list);
        }
        for (const auto& name : templates) {
            engine::LogCursor from = log.cursor();
            try {
                engine::TemplateRef t = world.loadTemplate(name);
                engine::GameObject* copy = world.spawn(t, engine::Vec3(0, 0, 0), engine::identityRotation());
                if (!copy) {
                    collectErrors(from, "template \"" + name + "\" cannot be spawned", problems);
                    continue;
                }
                collectErrors(from, "", problems, "template \"" + name + "\": ");
                Usage& usage = templateUses[name];
                usage.file = "templates/" + name + ".json";
                collectObject(*copy, "", usage);
                world.destroy(*copy);
            } catch (const std::exception& e) {
                problems.push_back("template \"" + name + "\": " + e.what());
            }
        }
        bool hasTitle = false;
        for (const auto& [n, u] : sceneUses) hasTitle = hasTitle || u.types.count(typeid(TitleScript));
        if (hasTitle) checkTitleLinks(world, problems);
        DesignerDataCheck(world, std::move(sceneUses), std::move(templateUses), problems).run();
    }
    for (const auto& p : problems) std::cout << p << "\n";
    auto count = [](size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    std::cout << "content check: " << count(scenes.size(), "scene") << ", " << count(templates.size(), "template") << ", "
              << count(problems.size(), "problem") << "\n";
    return problems.empty() ? 0 : 1;
}
