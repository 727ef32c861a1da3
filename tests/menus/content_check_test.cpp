// The content check on a copy of the shipped assets: the copy as shipped passes, and each way of
// breaking the designer data is reported in one line naming the file and the entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "app/content_check.h"
#include "menu_fixture.h"
#include "platform/scene/describe.h"
#include "support/cout_capture.h"

namespace fs = std::filesystem;
using engine::Json;

namespace {

// Owns a temporary folder with a full copy of the shipped assets, so each test can break files
// without touching the originals or another test's copy.
class AssetsCopy {
public:
    // dir_ is a member and is built before this body runs, so the target folder is there for the
    // copy. The recursive option brings the subfolders along.
    AssetsCopy() { fs::copy(menutest::shippedAssets(), dir_.path(), fs::copy_options::recursive); }
    /// Reads, changes and writes back one JSON file of the copy.
    void edit(const std::string& relative, const std::function<void(Json&)>& change) const {
        const std::string file = dir_.path() + "/" + relative;
        // The input stream is a temporary and is closed at the end of this statement, before the
        // same file is opened for writing. Malformed JSON throws here and leaves the file as it
        // was.
        Json j = Json::parse(std::ifstream(file));
        change(j);
        // This temporary stream truncates the file and flushes and closes it at the semicolon, so
        // a check that runs next reads the complete text.
        std::ofstream(file) << j.dump(1);
    }
    std::string path() const { return dir_.path(); }

private:
    menutest::TempAssets dir_;
};

// The object at a "/"-path among a scene's objects.
Json& object(Json& scene, const std::string& path) {
    // Goes down one name per round. For "Canvas/Rows/Row1/Stage3" the slashes are at 6, 11 and 16,
    // so start moves through 0, 7, 12 and 17, and the last name, having no slash after it, ends
    // the loop.
    Json* list = &scene["objects"];
    Json* found = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        // Does not stop at the first match, so among siblings of the same name the last one is
        // taken.
        for (Json& o : *list)
            if (o["name"] == name) found = &o;
        // Throws instead of returning nothing, so a case whose path no longer fits the shipped
        // scene fails loudly and does not go on to check an unbroken copy.
        if (!found) throw std::runtime_error("no object " + path);
        if (slash == std::string::npos) break;
        // An object without children gets a null entry here. Looping over null visits nothing, so
        // the next round ends in the exception above.
        list = &(*found)["children"];
        start = slash + 1;
    }
    return *found;
}

// Returns a reference into the parsed tree, so assigning through it changes what edit() writes
// back. The first component of the type is taken, and a missing one throws, as in object().
Json& component(Json& object, const std::string& type) {
    for (Json& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
}

// What one run of the content check gave: its return code, 0 for a pass and 1 when it found
// problems, and the text it printed.
struct CheckResult {
    int code;
    std::string out;
};

// The capture must exist before the check starts printing, and its text is read while it is still
// alive, as the return value is built before the local is destroyed.
CheckResult check(const AssetsCopy& assets) {
    testsupport::CoutCapture capture;
    int code = runContentCheck(assets.path());
    return {code, capture.text()};
}

// The baseline for the broken cases below: they start from this same copy, so their reports can be
// put down to the edit only as long as this test passes.
TEST(ContentCheck, TheShippedAssetsPass) {
    AssetsCopy assets;
    CheckResult r = check(assets);
    EXPECT_EQ(r.code, 0) << r.out;
    // The leading space matters: without it "10 problems" would match as well.
    EXPECT_NE(r.out.find(" 0 problems\n"), std::string::npos) << r.out;
}

// One way of breaking the data. breakIt edits a fresh copy, and lines are the pieces of text that
// the report must then hold.
struct BrokenCase {
    const char* name;
    std::function<void(const AssetsCopy&)> breakIt;
    std::vector<std::string> lines;  // each must appear in the report
};
// Test names from the case's name, not from its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

// Carries only the parameter; each test makes its own AssetsCopy, so no case sees the edits of
// another.
class BrokenAssets : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenAssets, AreReportedNamingTheFileAndTheEntry) {
    AssetsCopy assets;
    GetParam().breakIt(assets);
    CheckResult r = check(assets);
    EXPECT_EQ(r.code, 1) << r.out;
    // Looks for each expected text as a substring. Further problems in the report do not fail the
    // case, since one edit can have several consequences.
    for (const std::string& line : GetParam().lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n---\n" << r.out;
}

// A path as object() reads it, from the scene's top objects downwards.
const char* kStage3 = "Canvas/Rows/Row1/Stage3";

// The lambdas are only stored here. Each one runs inside its own test, on that test's copy, and
// the last argument turns the case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenAssets,
    ::testing::Values(
        BrokenCase{"AMissingModelAndABodyThatDoesNotFitItsParts",
                   [](const AssetsCopy& a) {
                       a.edit("templates/PlayerModel.json", [](Json& t) {
                           Json& head = t["children"][0]["children"][0]["children"][0];  // Hips/Torso/Head
                           // Names a model that has no file, so the failure arises in reading the
                           // model and not in parsing the template.
                           head["children"][1]["components"][0]["model"] = "NoSuchHelm";
                       });
                       a.edit("templates/Enemy3.json", [](Json& t) {
                           Json& head = t["children"][0]["children"][0]["children"][0];
                           // Moves the part by 0.2 while the skinned body keeps its joint where it
                           // was; the report gives the gap as 20 cm.
                           head["position"][1] = head["position"][1].get<float>() + 0.2f;
                       });
                   },
                   {"MeshRenderer.model: ", "models/NoSuchHelm.glb: cannot be read",
                    "templates/Enemy3.json: object 'Enemy3': SkinnedBody.model: \"Enemy3\" does not fit the parts: the joint \"Head\" "
                    "rests 20 cm from its part"}},
        BrokenCase{"CatalogueArraysOfDifferentLengths",
                   [](const AssetsCopy& a) { a.edit("Resources/EquipmentDataSetting.json", [](Json& j) { j["price"].erase(0); }); },
                   {"EquipmentDataSetting.json: field 'price'"}},
        BrokenCase{"RepeatedAndEmptyItemIds",
                   [](const AssetsCopy& a) {
                       a.edit("Resources/EquipmentDataSetting.json", [](Json& j) {
                           // One edit with two effects: H0001 now appears twice, and each
                           // reference to H0002 in the shop and the main menu points at nothing.
                           j["itemID"][1] = "H0001";  // H0002 is gone
                           j["itemID"][2] = "";
                       });
                   },
                   {"item id \"H0001\" is used more than once", "item 2 has the empty id",
                    "scenes/Shop.json: object 'ShopManager': ShopManager.defaultItemID names the item \"H0002\", which the catalogue does not hold",
                    "scenes/Shop.json: object 'Canvas/Groups/Head/H0002': ItemObject.itemID names the item \"H0002\"",
                    "scenes/Mainmenu.json: object 'Character': Equipment.equipmentHeadList[1].itemID names the item \"H0002\""}},
        BrokenCase{"UnknownButtonIdAndAPieceOfAnotherSlot",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/Shop.json", [](Json& s) {
                           // This id is in no slot at all, unlike the one set in the main menu
                           // below, which exists but belongs to another slot. The two must be told
                           // apart in the report.
                           component(object(s, "Canvas/Groups/Head/H0003"), "ItemObject")["itemID"] = "ZZ0001";
                       });
                       a.edit("scenes/Mainmenu.json", [](Json& s) {
                           component(object(s, "Character"), "Equipment")["equipmentHeadList"][0]["itemID"] = "UB0001";
                       });
                       a.edit("scenes/Title.json", [](Json& s) {
                           // Appended after the shipped entries, which take indexes 0 to 3, hence
                           // defaultItemID[4] in the expected line.
                           component(object(s, "InitDataFirstGame"), "InitDataFirstGame")["defaultItemID"].push_back("");
                       });
                   },
                   {"scenes/Shop.json: object 'Canvas/Groups/Head/H0003': ItemObject.itemID names the item \"ZZ0001\", which the catalogue does not hold",
                    "scenes/Mainmenu.json: object 'Character': Equipment.equipmentHeadList[0].itemID names the item \"UB0001\" of another slot than Helm",
                    "scenes/Title.json: object 'InitDataFirstGame': component 'InitDataFirstGame': field 'defaultItemID[4]': is required but empty"}},
        BrokenCase{"StageNamesThatAreSavedKeysAndAStageWithoutItsLock",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/GameScene.json", [](Json& s) {
                           Json& table = component(object(s, "SelectStage"), "SelectStage")["stage"];
                           // This name would share its key with a value that is saved under a
                           // fixed name, so it is refused even though no other stage uses it.
                           table[1]["stageName"] = "MyMoney";
                           // An explicit null counts as not set, just as an absent reference does.
                           table[4]["lockObject"] = nullptr;
                       });
                   },
                   {"scenes/GameScene.json: object 'SelectStage': component 'SelectStage': field 'stage[1].stageName': \"MyMoney\" is also a fixed saved key",
                    "scenes/GameScene.json: object 'SelectStage': component 'SelectStage': field 'stage[4].lockObject': is required but not set"}},
        BrokenCase{"StageNamesThatCollide",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/GameScene.json", [](Json& s) {
                           Json& table = component(object(s, "SelectStage"), "SelectStage")["stage"];
                           // Renaming the stage leaves the Stage2 button asking for a name that is
                           // no longer registered.
                           table[1]["stageName"] = "Stage2b";
                           // Repeats the name of stage[0]. The report blames the later entry and
                           // names the earlier one as the place it repeats.
                           table[3]["stageName"] = "Stage1";
                       });
                   },
                   {"scenes/GameScene.json: object 'SelectStage': SelectStage.stage[3].stageName \"Stage1\" repeats scenes/GameScene.json: object 'SelectStage': SelectStage.stage[0].stageName; stage names must be distinct",
                    "object 'Canvas/Rows/Row1/Stage2': SelectStageObject.buttonStageName names the stage \"Stage2\", which scenes/GameScene.json does not register"}},
        BrokenCase{"EnemyIndexOutOfRangeAndScenesThatDoNotExist",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/GameScene.json", [](Json& s) {
                           // The first index past the end: with 5 templates the valid ones are 0
                           // to 4.
                           component(object(s, kStage3), "SelectStageObject")["indexEnemy"] = 5;
                           component(object(s, "Canvas/Rows/Row1/Stage2"), "SelectStageObject")["sceneLoadName"] = "Nowhere";
                       });
                       a.edit("scenes/Mainmenu.json", [](Json& s) {
                           // A scene name in a manager's field is checked like the one on a stage
                           // button above, though it sits in another file and component.
                           component(object(s, "MainmenuManager"), "MainmenuManager")["SceneShopName"] = "Shopp";
                       });
                   },
                   {"scenes/GameScene.json: object 'Canvas/Rows/Row1/Stage3': SelectStageObject.indexEnemy 5 is outside \"Match\"'s enemyList of 5 templates",
                    "object 'Canvas/Rows/Row1/Stage2': SelectStageObject.sceneLoadName loads the scene \"Nowhere\", which does not exist",
                    "scenes/Mainmenu.json: object 'MainmenuManager': MainmenuManager.SceneShopName loads the scene \"Shopp\", which does not exist"}},
        BrokenCase{"TheMainMenuMissingForTheTitle",
                   [](const AssetsCopy& a) { fs::rename(a.path() + "/scenes/Mainmenu.json", a.path() + "/scenes/MainMenu.json"); },
                   {"scenes/Title.json: object 'Canvas/Title': TitleScript asks for the scene \"Mainmenu\", which does not exist",
                    "scenes/Shop.json: object 'ShopManager': ShopManager.sceneNameBack loads the scene \"Mainmenu\""}},
        BrokenCase{"FadesThatNeverEnd",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/Mainmenu.json", [](Json& s) { component(object(s, "MainmenuManager"), "MainmenuManager")["speedFade"] = 0; });
                       // Removes the field where the line above sets it to 0. Both end in the same
                       // message, because an absent speedFade is read as 0.
                       a.edit("scenes/GameScene.json", [](Json& s) { component(object(s, "SelectStage"), "SelectStage").erase("speedFade"); });
                   },
                   {"scenes/Mainmenu.json: object 'MainmenuManager': component 'MainmenuManager': field 'speedFade': is 0; it must be positive",
                    "scenes/GameScene.json: object 'SelectStage': component 'SelectStage': field 'speedFade': is 0; it must be positive"}},
        BrokenCase{"AFighterWithoutHitPoints",
                   [](const AssetsCopy& a) {
                       // An enemy has its hit points in its own Status, while the player's come
                       // from the items worn, so the two fighters need different edits to start at
                       // 0.
                       a.edit("templates/Enemy2.json", [](Json& t) { component(t, "Status")["hp"] = 0; });
                       a.edit("Resources/EquipmentDataSetting.json", [](Json& j) {
                           // Zeroes the whole column, so the sum is 0 whichever items a fresh save
                           // wears.
                           for (auto& hp : j["hp"]) hp = 0;  // the player's starting items give no hit points
                       });
                   },
                   {"scenes/Match.json: object 'GameManager': GameManager.enemyList: the fighter \"Enemy2\" starts with hp 0; it must be positive",
                    "GameManager.playerList: the fighter \"PlayerFighter\" starts with hp 0 from the items a fresh save wears"}},
        BrokenCase{"ATitleLinkThatIsNoWebAddress",
                   [](const AssetsCopy& a) {
                       a.edit("Resources/TitleLinks.json", [](Json& j) {
                           // A well-formed address with a scheme other than http or https, so it
                           // is the scheme that gets it refused.
                           j["urlRate"] = "file:///etc/passwd";
                           // A removed key is reported like an empty address; it is not passed
                           // over.
                           j.erase("urlMore");
                       });
                   },
                   {"Resources/TitleLinks.json: urlRate \"file:///etc/passwd\" is not an http:// or https:// address",
                    "Resources/TitleLinks.json: urlMore \"\" is not an http:// or https:// address"}},
        BrokenCase{"ABattleThatDoesNotRegisterWhatTheDuelRequests",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/Match.json", [](Json& s) {
                           Json& effects = component(object(s, "EffectManager"), "EffectManager")["effect_List"];
                           // Runs from the back, because erasing an entry shifts those after it.
                           // With three entries i takes 2, 1 and 0, and testing before the
                           // decrement keeps the unsigned index from wrapping below zero.
                           for (size_t i = effects.size(); i-- > 0;)
                               if (effects[i]["effectName"] == "TextParry" || effects[i]["effectName"] == "SwipeEffect") effects.erase(i);
                           // Sounds are requested in two ways, by a component's code and by a
                           // PlaySound entry in the data. Removing one name of each kind covers
                           // both.
                           Json& sounds = component(object(s, "SoundManager"), "SoundManager")["sound_List"];
                           for (size_t i = sounds.size(); i-- > 0;)
                               if (sounds[i]["soundName"] == "Dodge Whoosh" || sounds[i]["soundName"] == "Sword Swing 2") sounds.erase(i);
                       });
                   },
                   {"SendMessageWithAnimation asks for the effect \"TextParry\", which scenes/Match.json does not register",
                    "EnemyController asks for the effect \"SwipeEffect\", which scenes/Match.json does not register",
                    "templates/PlayerFighter.json: object 'PlayerFighter': Controller asks for the sound \"Dodge Whoosh\", which scenes/Match.json does not register",
                    "(PlaySound) names the sound \"Sword Swing 2\", which scenes/Match.json does not register"}},
        BrokenCase{"ADamageNumberWithoutAText",
                   [](const AssetsCopy& a) {
                       // A template file is itself the root object, so its components are read
                       // straight from t, without the search by path that a scene needs.
                       a.edit("templates/TextDamagePlayer.json", [](Json& t) {
                           Json& list = t["components"];
                           for (size_t i = list.size(); i-- > 0;)
                               if (list[i]["type"] == "Text") list.erase(i);
                       });
                   },
                   {"scenes/Match.json: object 'EffectManager': EffectManager.effect_List[0].effectName registers \"TextDamagePlayer\" with the "
                    "template \"TextDamagePlayer\", whose root has no Text, which templates/PlayerFighter.json: object 'PlayerFighter': Controller "
                    "sets right after the spawn"}},
        BrokenCase{"ANegativePriceAndReward",
                   [](const AssetsCopy& a) {
                       // The lowest value that fits in 32 bits. It passes a range check, so only
                       // the rule that a price is not negative can catch it.
                       a.edit("Resources/EquipmentDataSetting.json", [](Json& j) { j["price"][3] = -2147483648LL; });
                       a.edit("scenes/GameScene.json", [](Json& s) {
                           component(object(s, "SelectStage"), "SelectStage")["stage"][0]["moneyReward"] = -60;
                       });
                   },
                   {"EquipmentDataSetting.json: field 'price[3]': is -2147483648; a price must be 0 or more",
                    "scenes/GameScene.json: object 'SelectStage': component 'SelectStage': field 'stage[0].moneyReward': is -60; it must be at least 0"}},
        BrokenCase{"IntegersBeyond32Bits",
                   [](const AssetsCopy& a) {
                       // This is 2^32 + 100. Cut down to 32 bits it would become 100, a believable
                       // number of hit points, so the check has to look at the value before it is
                       // narrowed.
                       a.edit("Resources/EquipmentDataSetting.json", [](Json& j) { j["hp"][0] = 4294967396LL; });
                       a.edit("scenes/GameScene.json", [](Json& s) {
                           // Above the 32-bit maximum of 2147483647; narrowed, it would turn into
                           // a negative reward.
                           component(object(s, "SelectStage"), "SelectStage")["stage"][0]["moneyReward"] = 3000000000LL;
                       });
                   },
                   {"EquipmentDataSetting.json: field 'hp[0]': outside the 32-bit range",
                    "field 'stage[0].moneyReward': is 3000000000, outside the 32-bit range"}},
        BrokenCase{"AnItemIdHoldingTheInventorysSeparator",
                   [](const AssetsCopy& a) {
                       // The comma separates ids in the inventory, so this single id would read
                       // back as the two items H0002 and H0003.
                       a.edit("Resources/EquipmentDataSetting.json", [](Json& j) { j["itemID"][1] = "H0002,H0003"; });
                   },
                   {"EquipmentDataSetting.json: field 'itemID[1]': \"H0002,H0003\" holds a comma"}},
        BrokenCase{"TemplatesThatContainThemselves",
                   [](const AssetsCopy& a) {
                       // The shortest cycle: a template with a child made from itself. Expanding
                       // it without a check would never end.
                       a.edit("templates/SwipeEffect.json", [](Json& t) { t["children"].push_back({{"name", "Again"}, {"template", "SwipeEffect"}}); });
                       // With the next line this forms a cycle of two files, neither of which
                       // names itself, so it is found only by following the whole chain of
                       // templates.
                       a.edit("templates/TextPerfectBlock.json", [](Json& t) { t["children"] = Json::array({{{"name", "P"}, {"template", "TextPerfectParry"}}}); });
                       a.edit("templates/TextPerfectParry.json", [](Json& t) { t["children"] = Json::array({{{"name", "B"}, {"template", "TextPerfectBlock"}}}); });
                   },
                   {"template \"SwipeEffect\" contains itself: ", "templates/SwipeEffect.json -> ",
                    "template \"TextPerfectBlock\" contains itself: ", "templates/TextPerfectBlock.json -> ", "templates/TextPerfectParry.json -> "}},
        BrokenCase{"ObjectsNested20000Deep",
                   [](const AssetsCopy& a) {
                       // Written as text: serialising a tree this deep recurses past a small stack.
                       std::string deep;
                       // Opens 19999 objects; the one added after the loop makes 20000, and the
                       // second loop closes the 19999 again. That is far beyond the limit of 100
                       // levels named in the report.
                       for (int i = 1; i < 20000; ++i) deep += R"({"name": "L", "children": [)";
                       deep += R"({"name": "L"})";
                       for (int i = 1; i < 20000; ++i) deep += "]}";
                       // Written as an additional scene that this case mentions nowhere else, so
                       // the check has to come across it by itself.
                       std::ofstream(a.path() + "/scenes/Deep.json") << R"({"objects": [)" << deep << "]}";
                   },
                   {"scene \"Deep\" cannot be loaded: ", "scenes/Deep.json", "objects nested deeper than 100 levels"}},
        BrokenCase{"ATitleAnimationThatRestartsItself",
                   [](const AssetsCopy& a) {
                       a.edit("animation/Title.json", [](Json& c) {
                           // Becomes transitions[1], after the one shipped entry. With exit time 0
                           // the state would be left for itself as soon as it is entered.
                           c["transitions"].push_back({{"from", "Intro"}, {"to", "Intro"}, {"exitTime", 0}});
                       });
                   },
                   {"animation/Title.json: transitions[1] (Intro -> Intro): a transition from a state to itself at exit time 0 restarts it"}},
        BrokenCase{"TitleLinksThatTheGameWouldNotOpen",
                   [](const AssetsCopy& a) {
                       a.edit("Resources/TitleLinks.json", [](Json& j) {
                           // The scheme alone is not enough; the address must have a host as well.
                           j["urlFacebook"] = "https://";
                           // Has the right scheme and some text for a host, but the space inside
                           // it makes the address invalid.
                           j["urlTwiter"] = "https://exa mple.com/";
                       });
                   },
                   {"Resources/TitleLinks.json: urlFacebook \"https://\" is not an http:// or https:// address with a host",
                    "Resources/TitleLinks.json: urlTwiter \"https://exa mple.com/\" is not an http:// or https:// address"}}),
    [](const auto& info) { return std::string(info.param.name); });


// --- every required field of the shipped content, from the registrations' contracts ---------------

struct RequiredField {
    std::string folder;  // "scenes" or "templates"
    std::string asset;
    std::string object;  // path from the file's roots
    std::string type;
    std::string field;  // as the loader names it: "stage[2].lockObject"
    bool nullable;      // a reference or template (null clears it), else a text ("" clears it)
};
// Makes GoogleTest show the place of the field in place of the struct's raw bytes when a case
// fails.
void PrintTo(const RequiredField& f, std::ostream* os) { *os << f.folder << "/" << f.asset << " " << f.object << " " << f.field; }

// Records where the required values of one component are.
class RequiredFinder final : public engine::FieldVisitor {
public:
    // The loader's path of each required value, with true if null clears it and false if an empty
    // text does.
    std::vector<std::pair<std::string, bool>> found;
    // Records the path whatever the value is, since a required field is listed for its rule and
    // not for its content. The second element tells clearField how to empty an entry of a list.
    void text(const engine::FieldRules& r, const std::string&) override {
        if (r.required) found.emplace_back(where(), false);
    }
    void reference(const engine::FieldRules& r, bool) override {
        if (r.required) found.emplace_back(where(), true);
    }
    void templateRef(const engine::FieldRules& r, const engine::TemplateRef&) override {
        if (r.required) found.emplace_back(where(), true);
    }
};

// Visits the object and then its children, extending the path by one name at each level. The paths
// have the form that componentJson later splits again at the slashes.
void findRequired(const engine::GameObject& o, const std::string& parent, const std::string& folder, const std::string& asset,
                  std::vector<RequiredField>& out) {
    const std::string path = parent.empty() ? o.name() : parent + "/" + o.name();
    for (const auto& c : o.components()) {
        RequiredFinder finder;
        // Walks the live component and not just its type, so a list yields one path for each
        // element it really holds, such as stage[0].lockObject and stage[1].lockObject.
        c->type()->visitFields(*c, finder);
        for (const auto& [field, nullable] : finder.found) out.push_back({folder, asset, path, c->type()->name, field, nullable});
    }
    for (const auto* child : o.children()) findRequired(*child, path, folder, asset, out);
}

// Loads every shipped scene and spawns every shipped template, and lists their required values.
std::vector<RequiredField> shippedRequiredFields() {
    std::vector<RequiredField> out;
    auto world = menutest::makeWorld(menutest::shippedAssets());
    for (const char* folder : {"scenes", "templates"}) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(menutest::shippedAssets() + "/" + folder))
            if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
        // Directory order is not specified. Sorting keeps the index at the end of each test name
        // the same from run to run.
        std::sort(names.begin(), names.end());
        for (const auto& name : names) {
            std::vector<engine::ObjectId> kept;  // objects an earlier scene keeps on load (by id: memory is reused)
            // Taken before the load, so that the roots which survive it can be told from those the
            // new scene brings. Otherwise a surviving object would be listed under a scene file
            // that does not contain it.
            for (const auto* r : world->roots()) kept.push_back(r->id());
            if (std::string(folder) == "scenes") {
                if (!world->loadSceneNow(name)) continue;  // the shipped content loads (TheShippedAssetsPass)
                for (const auto* r : world->roots())
                    if (std::find(kept.begin(), kept.end(), r->id()) == kept.end()) findRequired(*r, "", folder, name, out);
            } else if (auto* copy = world->spawn(name, {0, 0, 0}, engine::identityRotation())) {
                // Listed before the copy is destroyed; the destroy keeps the spawned templates
                // from piling up in the world.
                findRequired(*copy, "", folder, name, out);
                world->destroy(*copy);
            }
        }
    }
    return out;
}

// The JSON object of the component, at `object` among the file's objects (one template root, or a
// scene's list), that a component of `type` came from: the object's own, else its template's.
Json* componentJson(Json& objects, const std::string& object, const std::string& type) {
    // The same walk as object(), but a name that is not found gives null here. An object can have
    // children that come from its template and do not appear in this file.
    Json* list = &objects;
    Json* found = nullptr;
    for (size_t start = 0;;) {
        const size_t slash = object.find('/', start);
        const std::string name = object.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        for (Json& o : *list)
            if (o.value("name", "") == name) found = &o;
        if (!found) return nullptr;
        if (slash == std::string::npos) break;
        list = &(*found)["children"];
        start = slash + 1;
    }
    // Searches only what this file itself writes for the object. A component that comes from the
    // template alone gives null, and the test is then skipped.
    for (Json& c : (*found)["components"])
        if (c.value("type", "") == type) return &c;
    return nullptr;
}

// Clears the value at a loader field path ("stage[2].lockObject") inside a component's JSON.
bool clearField(Json& component, const std::string& field, bool nullable) {
    // at is the value reached so far, parent its container, and key its name if that container is
    // an object. For "stage[2].lockObject" the steps are stage, then index 2, then lockObject,
    // which leaves parent on stage[2] and key on lockObject.
    Json* at = &component;
    Json* parent = nullptr;
    std::string key;
    size_t i = 0;
    while (i < field.size()) {
        if (field[i] == '.') ++i;
        if (field[i] == '[') {
            const size_t close = field.find(']', i);
            const size_t index = std::stoul(field.substr(i + 1, close - i - 1));
            // A path the live object has may be absent from the file, when the value comes from a
            // template. False then reports that nothing was cleared.
            if (!at->is_array() || index >= at->size()) return false;
            parent = at;
            key.clear();
            at = &(*at)[index];
            i = close + 1;
        } else {
            const size_t end = field.find_first_of(".[", i);
            key = field.substr(i, end == std::string::npos ? std::string::npos : end - i);
            // Has to be asked before the [] below, which would otherwise insert the missing key
            // and make the field look present.
            if (!at->is_object() || !at->contains(key)) return false;
            parent = at;
            at = &(*at)[key];
            i = end == std::string::npos ? field.size() : end;
        }
    }
    if (!parent) return false;
    // An object loses the key altogether. An element of a list is overwritten in place instead,
    // because erasing it would move the later elements to other indexes and the expected path
    // would no longer fit.
    if (parent->is_object()) parent->erase(key);
    else *at = nullable ? Json(nullptr) : Json("");
    return true;
}

class RequiredFields : public ::testing::TestWithParam<RequiredField> {};

// Checks the same missing value twice: the game's own loading must refuse the file, and the
// content check must report it in the same words with the file name in front.
TEST_P(RequiredFields, ACopyWithoutOneFailsToLoadNamingItAndTheContentCheckNamesIt) {
    const RequiredField& f = GetParam();
    AssetsCopy assets;
    bool cleared = false;
    assets.edit(f.folder + "/" + f.asset + ".json", [&](Json& j) {
        // Wrapping the root in a list lets componentJson treat templates and scenes alike. The
        // list holds a copy of j, so the change has to be copied back after the clearing.
        Json single = Json::array({j});  // a template is its root object
        Json& objects = f.folder == "scenes" ? j["objects"] : single;
        if (Json* c = componentJson(objects, f.object, f.type)) cleared = clearField(*c, f.field, f.nullable);
        if (f.folder != "scenes") j = single[0];
    });
    // Without a cleared value the copy is still intact and would load, so the expectations below
    // would not apply.
    if (!cleared) GTEST_SKIP() << "set by the template the object is made from, which has its own case";
    const std::string line = "object '" + f.object + "': component '" + f.type + "': field '" + f.field + "': is required";

    auto world = menutest::makeWorld(assets.path());
    // Loading a scene answers with a bool and spawning a template with a pointer, so null is
    // turned into false here to give both one meaning.
    const bool loaded = f.folder == "scenes" ? world->loadSceneNow(f.asset)
                                             : world->spawn(f.asset, {0, 0, 0}, engine::identityRotation()) != nullptr;
    EXPECT_FALSE(loaded);
    // Exactly one line: a silent failure and a repeated message are both wrong.
    EXPECT_EQ(engine::Log::instance().count(line), 1) << line;
    // Ends this world before the content check runs on the same folder.
    world.reset();

    CheckResult r = check(assets);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(f.folder + "/" + f.asset + ".json: " + line), std::string::npos) << line << "\n---\n" << r.out;
}

// The list is built by loading the shipped content before any test runs, so a new required field
// gets its own test without a change here.
INSTANTIATE_TEST_SUITE_P(Shipped, RequiredFields, ::testing::ValuesIn(shippedRequiredFields()), [](const auto& info) {
    std::string name = info.param.asset + "_" + info.param.object + "_" + info.param.field;
    // Test names may hold only letters, digits and underscores, while paths contain slashes, dots
    // and brackets.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    // Different paths can become the same text once their signs are replaced, so the index keeps
    // the names unique.
    return name + "_" + std::to_string(info.index);
});

}  // namespace
