// The content check on a copy of the shipped assets: the copy as shipped passes, and each way of
// breaking the designer data is reported in one line naming the file and the entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/content_check.h"
#include "menu_fixture.h"

namespace fs = std::filesystem;
using engine::Json;

namespace {

class AssetsCopy {
public:
    AssetsCopy() { fs::copy(menutest::shippedAssets(), dir_.path(), fs::copy_options::recursive); }
    /// Reads, changes and writes back one JSON file of the copy.
    void edit(const std::string& relative, const std::function<void(Json&)>& change) const {
        const std::string file = dir_.path() + "/" + relative;
        Json j = Json::parse(std::ifstream(file));
        change(j);
        std::ofstream(file) << j.dump(1);
    }
    std::string path() const { return dir_.path(); }

private:
    menutest::TempAssets dir_;
};

// The object at a "/"-path among a scene's objects.
Json& object(Json& scene, const std::string& path) {
    Json* list = &scene["objects"];
    Json* found = nullptr;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        for (Json& o : *list)
            if (o["name"] == name) found = &o;
        if (!found) throw std::runtime_error("no object " + path);
        if (slash == std::string::npos) break;
        list = &(*found)["children"];
        start = slash + 1;
    }
    return *found;
}

Json& component(Json& object, const std::string& type) {
    for (Json& c : object["components"])
        if (c["type"] == type) return c;
    throw std::runtime_error("no component " + type);
}

struct CheckResult {
    int code;
    std::string out;
};

CheckResult check(const AssetsCopy& assets) {
    testing::internal::CaptureStdout();
    int code = runContentCheck(assets.path());
    return {code, testing::internal::GetCapturedStdout()};
}

TEST(ContentCheck, TheShippedAssetsPass) {
    AssetsCopy assets;
    CheckResult r = check(assets);
    EXPECT_EQ(r.code, 0) << r.out;
    EXPECT_NE(r.out.find(" 0 problems\n"), std::string::npos) << r.out;
}

struct BrokenCase {
    const char* name;
    std::function<void(const AssetsCopy&)> breakIt;
    std::vector<std::string> lines;  // each must appear in the report
};
// Test names from the case's name, not from its bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenAssets : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenAssets, AreReportedNamingTheFileAndTheEntry) {
    AssetsCopy assets;
    GetParam().breakIt(assets);
    CheckResult r = check(assets);
    EXPECT_EQ(r.code, 1) << r.out;
    for (const std::string& line : GetParam().lines) EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n---\n" << r.out;
}

const char* kStage3 = "Canvas/Rows/Row1/Stage3";

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenAssets,
    ::testing::Values(
        BrokenCase{"CatalogueArraysOfDifferentLengths",
                   [](const AssetsCopy& a) { a.edit("Resources/EquipmentDataSetting.json", [](Json& j) { j["price"].erase(0); }); },
                   {"EquipmentDataSetting.json: field 'price'"}},
        BrokenCase{"RepeatedAndEmptyItemIds",
                   [](const AssetsCopy& a) {
                       a.edit("Resources/EquipmentDataSetting.json", [](Json& j) {
                           j["itemID"][1] = "H0001";  // H0002 is gone
                           j["itemID"][2] = "";
                       });
                   },
                   {"item id \"H0001\" is used more than once", "item 2 has the empty id",
                    "scenes/Shop.json: object 'ShopManager': ShopManager.defaultItemID names the item \"H0002\", which the catalogue does not hold",
                    "scenes/Shop.json: object 'Canvas/Groups/Head/H0002': ItemObject.itemID names the item \"H0002\"",
                    "scenes/Mainmenu.json: object 'Character': Equipment.equipmentHeadList[1] names the item \"H0002\""}},
        BrokenCase{"UnknownButtonIdAndAPieceOfAnotherSlot",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/Shop.json", [](Json& s) {
                           component(object(s, "Canvas/Groups/Head/H0003"), "ItemObject")["itemID"] = "ZZ0001";
                       });
                       a.edit("scenes/Mainmenu.json", [](Json& s) {
                           component(object(s, "Character"), "Equipment")["equipmentHeadList"][0]["itemID"] = "UB0001";
                       });
                       a.edit("scenes/Title.json", [](Json& s) {
                           component(object(s, "InitDataFirstGame"), "InitDataFirstGame")["defaultItemID"].push_back("");
                       });
                   },
                   {"scenes/Shop.json: object 'Canvas/Groups/Head/H0003': ItemObject.itemID names the item \"ZZ0001\", which the catalogue does not hold",
                    "scenes/Mainmenu.json: object 'Character': Equipment.equipmentHeadList[0] names the item \"UB0001\" of another slot than Helm",
                    "scenes/Title.json: object 'InitDataFirstGame': InitDataFirstGame.defaultItemID[4] names no item"}},
        BrokenCase{"StageNamesThatCollide",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/GameScene.json", [](Json& s) {
                           Json& table = component(object(s, "SelectStage"), "SelectStage")["stage"];
                           table[1]["stageName"] = "MyMoney";
                           table[3]["stageName"] = "Stage1";
                           table[4]["lockObject"] = nullptr;
                       });
                   },
                   {"scenes/GameScene.json: object 'SelectStage': SelectStage.stage[1] \"MyMoney\" is also a fixed saved key",
                    "SelectStage.stage[3] \"Stage1\" repeats scenes/GameScene.json stage[0]",
                    "SelectStage.stage[4] has no lockObject",
                    "object 'Canvas/Rows/Row1/Stage2': SelectStageObject.buttonStageName \"Stage2\" is no stage of this scene's stage selection"}},
        BrokenCase{"EnemyIndexOutOfRangeAndScenesThatDoNotExist",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/GameScene.json", [](Json& s) {
                           component(object(s, kStage3), "SelectStageObject")["indexEnemy"] = 4;
                           component(object(s, "Canvas/Rows/Row1/Stage2"), "SelectStageObject")["sceneLoadName"] = "Nowhere";
                       });
                       a.edit("scenes/Mainmenu.json", [](Json& s) {
                           component(object(s, "MainmenuManager"), "MainmenuManager")["SceneShopName"] = "Shopp";
                       });
                   },
                   {"scenes/GameScene.json: object 'Canvas/Rows/Row1/Stage3': SelectStageObject.indexEnemy 4 is outside \"Match\"'s enemyList of 4 templates",
                    "object 'Canvas/Rows/Row1/Stage2': SelectStageObject.sceneLoadName loads the scene \"Nowhere\", which does not exist",
                    "scenes/Mainmenu.json: object 'MainmenuManager': MainmenuManager.SceneShopName loads the scene \"Shopp\", which does not exist"}},
        BrokenCase{"TheMainMenuMissingForTheTitle",
                   [](const AssetsCopy& a) { fs::rename(a.path() + "/scenes/Mainmenu.json", a.path() + "/scenes/MainMenu.json"); },
                   {"scenes/Title.json: object 'Canvas/Title': TitleScript.pulsaplay loads the scene \"Mainmenu\", which does not exist",
                    "scenes/Shop.json: object 'ShopManager': ShopManager.sceneNameBack loads the scene \"Mainmenu\""}},
        BrokenCase{"FadesThatNeverEnd",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/Mainmenu.json", [](Json& s) { component(object(s, "MainmenuManager"), "MainmenuManager")["speedFade"] = 0; });
                       a.edit("scenes/GameScene.json", [](Json& s) { component(object(s, "SelectStage"), "SelectStage").erase("speedFade"); });
                   },
                   {"scenes/Mainmenu.json: object 'MainmenuManager': MainmenuManager.speedFade is 0; it must be positive",
                    "scenes/GameScene.json: object 'SelectStage': SelectStage.speedFade is 0; it must be positive"}},
        BrokenCase{"AFighterWithoutHitPoints",
                   [](const AssetsCopy& a) {
                       a.edit("templates/Enemy2.json", [](Json& t) { component(t, "Status")["hp"] = 0; });
                       a.edit("Resources/EquipmentDataSetting.json", [](Json& j) {
                           for (auto& hp : j["hp"]) hp = 0;  // the player's starting items give no hit points
                       });
                   },
                   {"scenes/Match.json: object 'GameManager': GameManager.enemyList: the fighter \"Enemy2\" starts with hp 0; it must be positive",
                    "GameManager.playerList: the fighter \"PlayerFighter\" starts with hp 0 from the items a fresh save wears"}},
        BrokenCase{"ATitleLinkThatIsNoWebAddress",
                   [](const AssetsCopy& a) {
                       a.edit("Resources/TitleLinks.json", [](Json& j) {
                           j["urlRate"] = "file:///etc/passwd";
                           j.erase("urlMore");
                       });
                   },
                   {"Resources/TitleLinks.json: urlRate \"file:///etc/passwd\" is not an http:// or https:// address",
                    "Resources/TitleLinks.json: urlMore \"\" is not an http:// or https:// address"}},
        BrokenCase{"ABattleThatDoesNotRegisterWhatTheDuelRequests",
                   [](const AssetsCopy& a) {
                       a.edit("scenes/Match.json", [](Json& s) {
                           Json& effects = component(object(s, "EffectManager"), "EffectManager")["effect_List"];
                           for (size_t i = effects.size(); i-- > 0;)
                               if (effects[i]["effectName"] == "TextParry" || effects[i]["effectName"] == "SwipeEffect") effects.erase(i);
                           Json& sounds = component(object(s, "SoundManager"), "SoundManager")["sound_List"];
                           for (size_t i = sounds.size(); i-- > 0;)
                               if (sounds[i]["soundName"] == "Dodge Whoosh" || sounds[i]["soundName"] == "Sword Swing 2") sounds.erase(i);
                       });
                   },
                   {"scenes/Match.json: the battle's EffectManager does not register the effect \"TextParry\"",
                    "scenes/Match.json: the battle's EffectManager does not register the effect \"SwipeEffect\"",
                    "scenes/Match.json: the battle's SoundManager does not register the sound \"Dodge Whoosh\"",
                    "scenes/Match.json: the battle's SoundManager does not register the sound \"Sword Swing 2\""}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
