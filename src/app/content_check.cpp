// The content check: every scene and every template under the assets folder is loaded through a
// World, as the game loads them, and then the designer data is held against the rules the game
// trusts it to meet (catalogue ids, stage names, enemy indices, scene names, positive rates and
// hit points). Every problem is one line naming the file and the entry.
#include "app/content_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "platform/log.h"
#include "platform/registry.h"
#include "combat/battle_calls.h"
#include "menus/title_script.h"
#include "platform/world.h"
#include "progress/equipment_data.h"
#include "progress/save_player.h"

namespace {

namespace fs = std::filesystem;
using engine::Json;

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
void collectErrors(size_t from, const std::string& fallback, std::vector<std::string>& problems,
                   const std::string& prefix = "") {
    const auto& lines = engine::Log::instance().lines();
    size_t before = problems.size();
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].level == engine::LogLevel::Error) problems.push_back(prefix + lines[i].text);
    if (problems.size() == before && !fallback.empty()) problems.push_back(fallback);
}

// One component of a scene or template as the designer wrote it.
struct ComponentData {
    std::string object;  // path from the file's roots
    std::string type;
    const Json* data;
};

struct AssetData {
    std::string name;
    std::string file;  // relative to the assets folder, for messages
    Json json;
    std::vector<ComponentData> components;

    std::vector<const ComponentData*> ofType(std::string_view type) const {
        std::vector<const ComponentData*> out;
        for (const auto& c : components)
            if (c.type == type) out.push_back(&c);
        return out;
    }
};

void collectComponents(const Json& object, const std::string& parentPath, AssetData& asset) {
    if (!object.is_object()) return;
    const std::string path = parentPath.empty() ? object.value("name", "") : parentPath + "/" + object.value("name", "");
    if (auto it = object.find("components"); it != object.end() && it->is_array())
        for (const Json& c : *it)
            if (c.is_object() && c.contains("type") && c["type"].is_string())
                asset.components.push_back({path, c["type"].get<std::string>(), &c});
    if (auto it = object.find("children"); it != object.end() && it->is_array())
        for (const Json& child : *it) collectComponents(child, path, asset);
}

// Reads the scenes or templates that parse; those that do not were reported by the load pass.
std::vector<AssetData> readAssets(const engine::World& world, const char* folder, const std::vector<std::string>& names) {
    std::vector<AssetData> out;
    for (const auto& name : names) {
        AssetData a;
        a.name = name;
        a.file = std::string(folder) + "/" + name + ".json";
        try {
            a.json = world.loadJsonAsset(folder, name);
        } catch (const engine::LoadError&) {
            continue;
        }
        out.push_back(std::move(a));
    }
    // References into `json` are taken once the vector no longer moves.
    for (AssetData& a : out) {
        if (a.json.is_object() && a.json.contains("objects") && a.json["objects"].is_array()) {
            for (const Json& o : a.json["objects"]) collectComponents(o, "", a);
        } else {
            collectComponents(a.json, "", a);  // a template: one root object
        }
    }
    return out;
}

std::string textField(const ComponentData& c, const char* field) {
    auto it = c.data->find(field);
    return (it != c.data->end() && it->is_string()) ? it->get<std::string>() : std::string();
}

double numberField(const ComponentData& c, const char* field) {
    auto it = c.data->find(field);
    return (it != c.data->end() && it->is_number()) ? it->get<double>() : 0.0;  // absent: the code's 0
}

std::string quote(const std::string& s) { return "\"" + s + "\""; }

class DesignerDataCheck {
public:
    DesignerDataCheck(const engine::World& world, std::vector<AssetData> scenes, std::vector<AssetData> templates,
                      std::vector<std::string>& problems)
        : world_(world), scenes_(std::move(scenes)), templates_(std::move(templates)), problems_(problems) {
        for (const auto& s : scenes_) sceneNames_.insert(s.name);
    }

    void run() {
        checkCatalogue();
        for (const auto* asset : all()) {
            checkItems(*asset);
            checkSceneNames(*asset);
            checkRates(*asset);
        }
        for (const auto& scene : scenes_) {
            checkStages(scene);
            checkFighters(scene);
            checkBattleRegistries(scene);
        }
    }

private:
    std::vector<const AssetData*> all() const {
        std::vector<const AssetData*> out;
        for (const auto& a : scenes_) out.push_back(&a);
        for (const auto& a : templates_) out.push_back(&a);
        return out;
    }

    void report(const AssetData& a, const ComponentData& c, const std::string& what) {
        problems_.push_back(a.file + ": object '" + c.object + "': " + c.type + "." + what);
    }

    // --- the item catalogue -------------------------------------------------------------------

    void checkCatalogue() {
        bool usesItems = false;
        for (const auto* a : all())
            for (const auto& c : a->components)
                usesItems = usesItems || c.type == "Equipment" || c.type == "ItemObject" || c.type == "ShopManager" ||
                            c.type == "InitDataFirstGame";
        std::error_code ec;
        const bool present = fs::exists(world_.assetPath("Resources", "EquipmentDataSetting"), ec);
        if (!present && !usesItems) return;  // content without items needs no catalogue
        checkCatalogue_ = true;
        for (auto& p : EquipmentData::checkAsset(world_)) problems_.push_back(p);
        try {
            const Json j = world_.loadJsonAsset("Resources", "EquipmentDataSetting");
            const Json& ids = j.at("itemID");
            for (size_t i = 0; i < ids.size(); ++i) {
                if (!ids[i].is_string() || items_.count(ids[i].get<std::string>())) continue;  // the first one counts
                Item item;
                if (j.contains("typeEquipment") && i < j["typeEquipment"].size() && j["typeEquipment"][i].is_number_integer())
                    item.type = j["typeEquipment"][i].get<int>();
                if (j.contains("hp") && i < j["hp"].size() && j["hp"][i].is_number_integer()) item.hp = j["hp"][i].get<int>();
                items_[ids[i].get<std::string>()] = item;
            }
        } catch (const std::exception&) {
            // Reported by checkAsset; ids are then checked against an empty catalogue.
        }
    }

    // The problem with a referenced item id, or "" when it is a catalogue id.
    std::string itemProblem(const std::string& id) const {
        if (id.empty()) return "names no item (the empty id means none)";
        if (!items_.count(id)) return "names the item " + quote(id) + ", which the catalogue does not hold";
        return {};
    }

    void checkItems(const AssetData& a) {
        if (!checkCatalogue_) return;
        for (const auto* c : a.ofType("ItemObject"))
            if (auto p = itemProblem(textField(*c, "itemID")); !p.empty()) report(a, *c, "itemID " + p);
        for (const auto* c : a.ofType("ShopManager"))
            if (auto p = itemProblem(textField(*c, "defaultItemID")); !p.empty()) report(a, *c, "defaultItemID " + p);
        for (const auto* c : a.ofType("InitDataFirstGame")) {
            auto it = c->data->find("defaultItemID");
            if (it == c->data->end() || !it->is_array()) continue;
            for (size_t i = 0; i < it->size(); ++i) {
                std::string id = (*it)[i].is_string() ? (*it)[i].get<std::string>() : std::string();
                if (auto p = itemProblem(id); !p.empty()) report(a, *c, "defaultItemID[" + std::to_string(i) + "] " + p);
            }
        }
        static const std::pair<const char*, TypeEquiptment> lists[] = {
            {"equipmentHeadList", TypeEquiptment::Helm},           {"equipmentUpperBodyList", TypeEquiptment::TopArmor},
            {"equipmentLowerBodyList", TypeEquiptment::LowArmor},  {"equipmentOneHandList", TypeEquiptment::OneHandWeapon},
            {"equipmentTwoHandList", TypeEquiptment::TwoHandWeapon}, {"equipmentSheildList", TypeEquiptment::Shield}};
        for (const auto* c : a.ofType("Equipment")) {
            for (const auto& [list, slot] : lists) {
                auto it = c->data->find(list);
                if (it == c->data->end() || !it->is_array()) continue;
                for (size_t i = 0; i < it->size(); ++i) {
                    const Json& e = (*it)[i];
                    const std::string entry = std::string(list) + "[" + std::to_string(i) + "]";
                    std::string id = e.is_object() && e.contains("itemID") && e["itemID"].is_string() ? e["itemID"].get<std::string>() : "";
                    if (!e.is_object() || !e.contains("itemObject") || e["itemObject"].is_null())
                        report(a, *c, entry + " has no itemObject to show");
                    if (id.empty()) continue;  // shown while the slot is empty
                    auto item = items_.find(id);
                    if (item == items_.end())
                        report(a, *c, entry + " names the item " + quote(id) + ", which the catalogue does not hold");
                    else if (item->second.type != static_cast<int>(slot))
                        report(a, *c, entry + " names the item " + quote(id) + " of another slot than " + engine::enumName(slot));
                }
            }
        }
    }

    // --- scene names --------------------------------------------------------------------------

    void checkSceneName(const AssetData& a, const ComponentData& c, const std::string& field, const std::string& scene) {
        if (scene.empty()) report(a, c, field + " names no scene");
        else if (!sceneNames_.count(scene)) report(a, c, field + " loads the scene " + quote(scene) + ", which does not exist");
    }

    void checkSceneNames(const AssetData& a) {
        static const std::pair<const char*, const char*> fields[] = {
            {"MainmenuManager", "sceneGamePlayName"}, {"MainmenuManager", "SceneShopName"}, {"ShopManager", "sceneNameBack"},
            {"SelectStage", "sceneBackName"},         {"SelectStageObject", "sceneLoadName"}, {"GameManager", "backToSceneName"}};
        for (const auto& [type, field] : fields)
            for (const auto* c : a.ofType(type)) checkSceneName(a, *c, field, textField(*c, field));
        for (const auto* c : a.ofType("TitleScript")) {
            checkSceneName(a, *c, "pulsaplay", "Mainmenu");
            checkTitleLinks();
        }
    }

    // The title's four addresses live in a settings file; each must be a web address.
    void checkTitleLinks() {
        if (titleLinksChecked_) return;
        titleLinksChecked_ = true;
        const std::string file = std::string("Resources/") + TitleScript::LinksAssetName + ".json";
        Json links;
        try {
            links = world_.loadJsonAsset("Resources", TitleScript::LinksAssetName);
        } catch (const engine::LoadError& e) {
            problems_.push_back(e.what());
            return;
        }
        for (const char* key : {"urlFacebook", "urlTwiter", "urlRate", "urlMore"}) {
            auto it = links.is_object() ? links.find(key) : links.end();
            std::string url = (it != links.end() && it->is_string()) ? it->get<std::string>() : "";
            std::string lower = url.substr(0, 8);
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
            if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0)
                problems_.push_back(file + ": " + key + " " + quote(url) + " is not an http:// or https:// address");
        }
    }

    // --- rates that must be positive ------------------------------------------------------------

    void checkRates(const AssetData& a) {
        for (const auto& c : a.components) {
            const engine::ComponentType* type = engine::Registry::global().find(c.type);
            if (!type) continue;  // an unknown type was reported by the load pass
            std::vector<const char*> rates;
            if (type->field("speedFade")) rates.push_back("speedFade");
            if (c.type == "CameraFollow") rates.insert(rates.end(), {"damping", "maxDamping"});
            for (const char* rate : rates) {
                const double v = numberField(c, rate);
                if (!(v > 0)) report(a, c, std::string(rate) + " is " + formatNumber(v) + "; it must be positive");
            }
        }
    }

    static std::string formatNumber(double v) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }

    // --- the stage table ----------------------------------------------------------------------

    void checkStages(const AssetData& a) {
        std::set<std::string> stagesHere;
        for (const auto* c : a.ofType("SelectStage")) {
            auto it = c->data->find("stage");
            if (it == c->data->end() || !it->is_array()) continue;
            for (size_t i = 0; i < it->size(); ++i) {
                const Json& s = (*it)[i];
                const std::string entry = "stage[" + std::to_string(i) + "]";
                const std::string name = s.is_object() && s.contains("stageName") && s["stageName"].is_string()
                                             ? s["stageName"].get<std::string>() : "";
                if (!s.is_object() || !s.contains("lockObject") || s["lockObject"].is_null())
                    report(a, *c, entry + " has no lockObject");
                if (name.empty()) {
                    report(a, *c, entry + " has no stageName");
                    continue;
                }
                stagesHere.insert(name);
                if (SavePlayer::isFixedKey(name))
                    report(a, *c, entry + " " + quote(name) + " is also a fixed saved key; stage names must differ from them");
                auto [first, fresh] = stageNames_.emplace(name, a.file + " " + entry);
                if (!fresh) report(a, *c, entry + " " + quote(name) + " repeats " + first->second + "; stage names must be distinct");
            }
        }
        for (const auto* c : a.ofType("SelectStageObject")) {
            const std::string name = textField(*c, "buttonStageName");
            if (!stagesHere.count(name))
                report(a, *c, "buttonStageName " + quote(name) + " is no stage of this scene's stage selection");
            checkEnemyIndex(a, *c);
        }
    }

    // The enemy list of the first GameManager of a scene, or nullptr.
    const Json* enemyList(const std::string& sceneName) const {
        for (const auto& s : scenes_) {
            if (s.name != sceneName) continue;
            for (const auto* gm : s.ofType("GameManager")) {
                auto it = gm->data->find("enemyList");
                if (it != gm->data->end() && it->is_array()) return &*it;
            }
        }
        return nullptr;
    }

    void checkEnemyIndex(const AssetData& a, const ComponentData& c) {
        const std::string battle = textField(c, "sceneLoadName");
        if (!sceneNames_.count(battle)) return;  // reported with the scene names
        const Json* enemies = enemyList(battle);
        const double index = numberField(c, "indexEnemy");
        if (!enemies) {
            report(a, c, "indexEnemy: the scene " + quote(battle) + " has no GameManager with an enemyList");
        } else if (index < 0 || index >= static_cast<double>(enemies->size())) {
            report(a, c, "indexEnemy " + formatNumber(index) + " is outside " + quote(battle) + "'s enemyList of " +
                             std::to_string(enemies->size()) + " templates");
        }
    }

    // --- fighters' hit points -------------------------------------------------------------------

    const AssetData* findTemplate(const std::string& name) const {
        for (const auto& t : templates_)
            if (t.name == name) return &t;
        return nullptr;
    }

    // Hit points of a fighter template as a battle begins: its Status, or, when it wears
    // equipment, the items a fresh save equips.
    void checkFighter(const AssetData& scene, const ComponentData& gm, const std::string& list, const std::string& name) {
        const AssetData* t = findTemplate(name);
        if (!t) return;  // a missing template was reported by the load pass
        const ComponentData* status = nullptr;
        bool equipment = false;
        for (const auto& c : t->components) {
            if (c.object != t->json.value("name", "")) continue;  // the root object only
            if (c.type == "Status" && !status) status = &c;
            equipment = equipment || c.type == "Equipment";
        }
        double hp = status ? numberField(*status, "hp") : 0;
        if (equipment) {
            hp = 0;
            for (const char* id : {SavePlayer::DefaultHead, SavePlayer::DefaultUpperBody, SavePlayer::DefaultLowerBody,
                                   SavePlayer::DefaultOneHand})
                if (auto it = items_.find(id); it != items_.end()) hp += it->second.hp;
        }
        if (!(hp > 0))
            report(scene, gm, list + ": the fighter " + quote(name) + " starts with hp " + formatNumber(hp) +
                                  (equipment ? " from the items a fresh save wears" : "") + "; it must be positive");
    }

    void checkFighters(const AssetData& a) {
        for (const auto* gm : a.ofType("GameManager")) {
            for (const char* list : {"playerList", "enemyList"}) {
                auto it = gm->data->find(list);
                if (it == gm->data->end() || !it->is_array()) continue;
                for (const Json& t : *it)
                    if (t.is_string()) checkFighter(a, *gm, list, t.get<std::string>());
            }
        }
    }

    // --- the battle's registries -----------------------------------------------------------

    // Every name the duel requests (its rules, its feedback, and the PlaySound events of the
    // animation controllers) must be registered in each scene that holds a battle.
    void checkBattleRegistries(const AssetData& a) {
        if (a.ofType("GameManager").empty()) return;
        auto registered = [&](const char* type, const char* list, const char* key) {
            std::set<std::string> names;
            for (const auto* c : a.ofType(type))
                if (auto it = c->data->find(list); it != c->data->end() && it->is_array())
                    for (const Json& e : *it)
                        if (e.is_object() && e.contains(key) && (*e.find(key)).is_string()) names.insert(e[key].get<std::string>());
            return names;
        };
        const std::set<std::string> effects = registered("EffectManager", "effect_List", "effectName");
        const std::set<std::string> sounds = registered("SoundManager", "sound_List", "soundName");
        std::set<std::string> wantedSounds(std::begin(battle::kRuleSounds), std::end(battle::kRuleSounds));
        wantedSounds.insert(std::begin(battle::feedback::kSounds), std::end(battle::feedback::kSounds));
        for (const auto& name : animationSounds()) wantedSounds.insert(name);
        std::set<std::string> wantedEffects(std::begin(battle::kRuleEffects), std::end(battle::kRuleEffects));
        wantedEffects.insert(std::begin(battle::feedback::kEffects), std::end(battle::feedback::kEffects));
        for (const auto& name : wantedEffects)
            if (!effects.count(name)) problems_.push_back(a.file + ": the battle's EffectManager does not register the effect " + quote(name));
        for (const auto& name : wantedSounds)
            if (!sounds.count(name)) problems_.push_back(a.file + ": the battle's SoundManager does not register the sound " + quote(name));
    }

    // The text arguments of every PlaySound event of the animation controllers.
    std::set<std::string> animationSounds() const {
        std::set<std::string> out;
        for (const auto& name : assetNames(fs::path(world_.assetsDir()) / "animation")) {
            Json j;
            try {
                j = world_.loadJsonAsset("animation", name);
            } catch (const engine::LoadError&) {
                continue;  // reported by the load pass
            }
            std::function<void(const Json&)> walk = [&](const Json& v) {
                if (v.is_object()) {
                    auto op = v.find("operation");
                    auto arg = v.find("argument");
                    if (op != v.end() && *op == "PlaySound" && arg != v.end() && arg->is_string()) out.insert(arg->get<std::string>());
                    for (const auto& [k, child] : v.items()) walk(child);
                } else if (v.is_array()) {
                    for (const Json& child : v) walk(child);
                }
            };
            walk(j);
        }
        return out;
    }

    struct Item {
        int type = -1;
        int hp = 0;
    };

    const engine::World& world_;
    std::vector<AssetData> scenes_;
    std::vector<AssetData> templates_;
    std::vector<std::string>& problems_;
    std::set<std::string> sceneNames_;
    std::map<std::string, std::string> stageNames_;  // name -> where it first appears
    std::map<std::string, Item> items_;
    bool checkCatalogue_ = false;
    bool titleLinksChecked_ = false;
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
        auto& log = engine::Log::instance();

        for (const auto& name : scenes) {
            size_t from = log.lines().size();
            try {
                // A scene can load and still log errors (an animation controller that fails, ...).
                if (!world.loadSceneNow(name)) collectErrors(from, "scene \"" + name + "\" cannot be loaded", problems);
                else collectErrors(from, "", problems, "scene \"" + name + "\": ");
            } catch (const std::exception& e) {
                problems.push_back("scene \"" + name + "\": " + e.what());
            }
        }
        for (const auto& name : templates) {
            size_t from = log.lines().size();
            try {
                engine::TemplateRef t = world.loadTemplate(name);
                engine::GameObject* copy = world.spawn(t, engine::Vec3(0, 0, 0), engine::identityRotation());
                if (!copy) {
                    collectErrors(from, "template \"" + name + "\" cannot be spawned", problems);
                } else {
                    collectErrors(from, "", problems, "template \"" + name + "\": ");
                    world.destroy(*copy);
                }
            } catch (const std::exception& e) {
                problems.push_back("template \"" + name + "\": " + e.what());
            }
        }
        DesignerDataCheck(world, readAssets(world, "scenes", scenes), readAssets(world, "templates", templates), problems).run();
    }
    for (const auto& p : problems) std::cout << p << "\n";
    auto count = [](size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); };
    std::cout << "content check: " << count(scenes.size(), "scene") << ", " << count(templates.size(), "template") << ", "
              << count(problems.size(), "problem") << "\n";
    return problems.empty() ? 0 : 1;
}
