// Shop clarity (a short purse, EQUIPPED and OWNED, the selected row, the selected item's slot across
// a tab change, the open tab, the change against the worn item) and
// Escape / Back on every screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "screens_fixture.h"

namespace screenstest {
namespace {

using testsupport::TempDir;

TEST(ShopClarity, AShortPurseEquippedItemsAndChangesAgainstTheWornItem) {
    TempDir dir;
    ScriptRun r = runScript(
        "frames 1\n"  // the title seeds the first-run inventory (H0001 worn)
        "save int MyMoney 30\n"
        "scene Shop\n"
        // Iron Helm (40) is selected: 10 short; its hit points beat the Leather Cap's by 20.
        "expect text Canvas/TextMoney \"$30\"\n"
        "expect text Canvas/Detail/Slot \"Head\"\n"
        "expect text Canvas/Detail/ButtonBuy/Label \"Need $10\"\n"
        "expect text Canvas/Detail/HpChange \"+20\"\n"
        "expect text Canvas/Detail/DefenseChange \"+0\"\n"
        "expect field Canvas/Detail/Equipped active false\n"
        "expect field Canvas/Groups/Head/H0001/Equipped active true\n"
        "expect field Canvas/Groups/Head/H0002/Equipped active false\n"
        "click Canvas/Detail/ButtonBuy\n"
        "expect save MyMoney 30\n"
        "expect text Canvas/Detail/ButtonBuy/Label \"Need $10\"\n"
        // The worn item: EQUIPPED, no change to show.
        "click Canvas/Groups/Head/H0001\n"
        "expect field Canvas/Detail/Equipped active true\n"
        "expect text Canvas/Detail/HpChange \"\"\n"
        // Money enough: BUY, and the bought helm becomes the worn one.
        "save int MyMoney 100\n"
        "click Canvas/Groups/Head/H0002\n"
        "expect text Canvas/Detail/ButtonBuy/Label \"BUY\"\n"
        "click Canvas/Detail/ButtonBuy\n"
        "expect save MyMoney 60\n"
        "expect field Canvas/Detail/Equipped active true\n"
        "expect text Canvas/Groups/Head/H0002/Equipped \"EQUIPPED\"\n"
        "expect text Canvas/Groups/Head/H0001/Equipped \"OWNED\"\n"
        "expect field Canvas/Groups/Head/H0003/Equipped active false\n"
        // Owned but not worn, and weaker than the worn helm: the loss shows.
        "click Canvas/Groups/Head/H0001\n"
        "expect text Canvas/Detail/HpChange \"-20\"\n"
        "expect field Canvas/Groups/Head/H0001/Selected active true\n"
        "expect field Canvas/Groups/Head/H0002/Selected active false\n"
        "click Canvas/Tabs/TabShield\n"
        // Another tab: the selection stays (as the shop keeps it) and the panel says its slot.
        "expect field ShopManager itemIdSelect \"H0001\"\n"
        "expect text Canvas/Detail/Slot \"Head\"\n"
        "expect text Canvas/Detail/ItemName \"Leather Cap\"\n"
        "expect field Canvas/Groups/Head/H0001/Selected active true\n"
        "click Canvas/Groups/Shield/SH0001\n"
        "expect text Canvas/Detail/Slot \"Shield\"\n"
        "expect field Canvas/Groups/Shield/SH0001/Selected active true\n"
        "expect field Canvas/Groups/Head/H0001/Selected active false\n"
        "click Canvas/Tabs/TabShield\n"
        "print object Canvas/Tabs/TabShield\n"
        "print object Canvas/Tabs/TabHead\n",
        dir.file("s.db"));
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string shield, head;
    std::getline(lines, shield);
    std::getline(lines, head);
    auto colorOf = [](const std::string& line) {
        const nlohmann::json object = nlohmann::json::parse(line);
        for (const auto& c : object["components"])
            if (c["type"] == "Image") return c["color"];
        return nlohmann::json();
    };
    EXPECT_NE(colorOf(shield), colorOf(head));
    EXPECT_EQ(colorOf(shield), nlohmann::json::parse("[1.0, 1.0, 1.0, 1.0]"));
}

TEST(BackKey, EscapeDoesWhatEachScreensBackDoes) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"stage selection: fades back to the main menu",
         "scene GameScene\nframes 1\nkey escape down\nframes 1\nkey escape up\nframes 1\n"
         "expect scene GameScene\nuntil scene Mainmenu 3\n"},
        {"shop: fades back to the main menu",
         "scene Shop\nframes 1\nkey escape down\nframes 1\nkey escape up\nframes 1\n"
         "expect scene Shop\nuntil scene Mainmenu 3\n"},
        {"title: quits", "frames 1\nkey escape down\nframes 1\nexpect quit\n"},
        {"main menu: quits", "scene Mainmenu\nframes 1\nkey escape down\nframes 1\nexpect quit\n"},
        {"battle: pauses",
         "save text CurrentStageName \"Stage2\"\nscene Match\nframes 30\nkey escape down\nframes 1\n"
         "expect field PauseCanvas/PausePanel active true\nexpect scene Match\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        EXPECT_TRUE(scriptPasses(c.script, dir.file("s.db"))) << c.name;
    }
}

}  // namespace
}  // namespace screenstest
