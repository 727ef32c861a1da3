// The main menu: its labels from the saved equipment and money, the fade to black before the next
// scene (also with two presses, an opaque image, and speed 0), and Escape.
#include <gtest/gtest.h>

#include "menus/mainmenu_manager.h"
#include "progress/equipment.h"
#include "shop_fixture.h"
#include "platform/store/settings_store.h"

using engine::GameObject;

namespace {

// Loads a generated menu scene, presses its buttons by operation name and steps frames to see
// where the menu goes and how long its fade takes. menuScene() writes the scene text, open() loads
// it and keeps the menu's pointer, and framesUntilLeft() measures the fade in frames. Saved values
// have to be in the store before open(), since the labels are read straight after it. The fade
// tests vary the speed and the starting alpha of the black image.
std::string menuScene(float speedFade, float blackAlpha) {
    return R"({"objects": [)" + menutest::characterJson("Character") + R"(,
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Money", "components": [{"type": "Text"}]},
        {"name": "HP", "components": [{"type": "Text"}]},
        {"name": "Atk", "components": [{"type": "Text"}]},
        {"name": "Def", "components": [{"type": "Text"}]},
        {"name": "Block", "components": [{"type": "Text"}]},
        {"name": "Black", "components": [{"type": "Image", "color": [0, 0, 0, )" + std::to_string(blackAlpha) + R"(]}]},
        {"name": "Play"},
        {"name": "Menu", "components": [{"type": "MainmenuManager", "playerEquipment": "Character",
          "textMoney": "Canvas/Money", "textHP": "Canvas/HP", "textAtk": "Canvas/Atk", "textDef": "Canvas/Def",
          "textBlock": "Canvas/Block", "sceneGamePlayName": "GameScene", "SceneShopName": "Shop",
          "blackSceen": "Canvas/Black", "speedFade": )" + std::to_string(speedFade) + R"(}]}
      ]}]})";
}

class MainmenuTest : public ::testing::Test {
protected:
    // The two target scenes are empty but must exist, or a finished fade would have nothing to
    // load.
    void SetUp() override {
        menutest::writeCatalogue(assets);
        for (const char* s : {"GameScene", "Shop"}) assets.write(std::string("scenes/") + s + ".json", R"({"objects": []})");
        world = menutest::makeWorld(assets.path());
    }
    void open(float speedFade, float blackAlpha = 0) {
        // The loader refuses a rate that is not positive: the menu's own handling of one is set in code.
        assets.write("scenes/Mainmenu.json", menuScene(speedFade > 0 ? speedFade : 1, blackAlpha));
        ASSERT_TRUE(world->loadSceneNow("Mainmenu"));
        world->step();
        menu = world->find("Canvas/Menu")->getComponent<MainmenuManager>();
        // Set after the load, so that a speed of 0 gets past the loader; the file holds 1 in that
        // case.
        menu->speedFade = speedFade;
    }
    std::string text(const std::string& path) const { return world->find(path)->getComponent<engine::Text>()->text; }
    /// Frames run until the menu's scene is replaced (at most `limit`).
    int framesUntilLeft(int limit = 600) {
        int frames = 0;
        // A result equal to `limit` can mean that the menu never left, so the tests check the
        // active scene's name as well.
        while (world->activeSceneName() == "Mainmenu" && frames < limit) {
            world->step();
            ++frames;
        }
        return frames;
    }

    // Members are destroyed in reverse order, so the world goes before the folder it was made on.
    menutest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    MainmenuManager* menu = nullptr;
};

TEST_F(MainmenuTest, LabelsShowMoneyAndTheStatsOfTheSavedEquipment) {
    open(1);
    EXPECT_EQ(text("Canvas/Money"), "$0");
    EXPECT_EQ(text("Canvas/HP"), "HP : 45");
    EXPECT_EQ(text("Canvas/Atk"), "Attack : 7");
    EXPECT_EQ(text("Canvas/Def"), "Defense : 5");
    EXPECT_EQ(text("Canvas/Block"), "Block : 0");
    EXPECT_TRUE(world->findIncludingInactive("Character/Model/H0001")->activeSelf());
    EXPECT_FALSE(world->findIncludingInactive("Character/Model/H0002")->activeSelf());
}

TEST_F(MainmenuTest, LabelsFollowASavedPurchaseAndNegativeNumbers) {
    world->store().setInt("MyMoney", 250);
    world->store().setText("ItemID_Head", "H0002");     // hp 5, defense -2
    world->store().setText("ItemID_Sheild", "SH0001");  // block 4
    world->store().setInt("defenseBase", -10);
    open(1);
    EXPECT_EQ(text("Canvas/Money"), "$250");
    EXPECT_EQ(text("Canvas/HP"), "HP : 40");
    // The base of -10 and 3 from the gear, with the -2 of H0002 in it, make -7: the sum is not cut
    // off at zero.
    EXPECT_EQ(text("Canvas/Def"), "Defense : -7");
    EXPECT_EQ(text("Canvas/Block"), "Block : 4");
}

TEST_F(MainmenuTest, PlayFadesOutThenLoadsTheGameScene) {
    open(6);  // 0.1 alpha per frame at 60 frames per second
    ASSERT_TRUE(engine::callOperation(*menu, "ButtonPlay"));
    world->step();
    GameObject& black = *world->find("Canvas/Black");
    // The scene lists Black sixth of eight children, before Play and Menu, so being last shows
    // that the press moved it.
    EXPECT_EQ(black.siblingIndex(), static_cast<int>(black.parent()->children().size()) - 1);
    // The frame stepped above is the + 1. Ten frames of 0.1 and the pause's frame make 11; the
    // tolerance leaves room for rounding in the summed alpha.
    EXPECT_NEAR(framesUntilLeft() + 1, 11, 1);
    EXPECT_EQ(world->activeSceneName(), "GameScene");
}

TEST_F(MainmenuTest, ASecondPressRaisesTheAlphaTwiceAsFast) {
    open(6);
    engine::callOperation(*menu, "ButtonShop");
    const int single = framesUntilLeft();
    EXPECT_EQ(world->activeSceneName(), "Shop");

    open(6);
    engine::callOperation(*menu, "ButtonShop");
    engine::callOperation(*menu, "ButtonShop");
    const int twice = framesUntilLeft();
    EXPECT_EQ(world->activeSceneName(), "Shop");
    EXPECT_LT(twice, single);
    // A second press halves the fading frames but not the pause's frame: a single run of 11 gives
    // 1 + 10 / 2 = 6.
    EXPECT_NEAR(twice, 1 + (single - 1) / 2.0, 1);
}

TEST_F(MainmenuTest, SpeedZeroNeverLeavesAndAnOpaqueImageLeavesAtOnce) {
    open(0);
    engine::callOperation(*menu, "ButtonPlay");
    EXPECT_EQ(framesUntilLeft(300), 300);
    EXPECT_EQ(world->activeSceneName(), "Mainmenu");

    open(0, 1);
    engine::callOperation(*menu, "ButtonPlay");
    EXPECT_EQ(framesUntilLeft(), 1) << "the pause's frame finds the image opaque and loads";
}

TEST_F(MainmenuTest, HoldingEscapeQuitsEvenDuringAFade) {
    // Speed 0 keeps the fade from ending, so the menu is still in mid-fade when the key goes down.
    open(0);
    engine::callOperation(*menu, "ButtonPlay");
    world->step();
    EXPECT_FALSE(world->application().quitRequested());
    world->input().keyDown("escape");
    world->step();
    EXPECT_TRUE(world->application().quitRequested());
}

}  // namespace
