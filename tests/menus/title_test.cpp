// The title screen: the fade-in on the animation's cue, the buttons it reveals, the play button,
// and the four links read from the links settings, of which only web addresses are opened.
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "menus/title_script.h"
#include "platform/systems/audio.h"
#include "platform/systems/ui.h"
#include "platform/store/settings_store.h"

using engine::GameObject;

namespace {

// The rate link is a file address that has to be refused, and the other three cover both accepted
// schemes, so a single set of links serves both outcomes.
const char* kLinks = R"({"urlFacebook": "https://example.org/facebook", "urlTwiter": "http://example.org/twitter",
                         "urlRate": "file:///etc/passwd", "urlMore": "https://example.org/more"})";

// Builds the title by hand rather than from a scene. The image starts transparent, the buttons
// start hidden and the script gets both references before the first step, which runs its start.
// The raw pointers refer to objects that the world owns.
struct TitleFixture {
    /// With `savePath`, the world's store is the save there (else one in memory).
    explicit TitleFixture(const char* links = kLinks, const std::string& savePath = "") {
        // With null the file is not written at all, which gives the case of missing settings.
        if (links) assets.write("Resources/TitleLinks.json", links);
        assets.write("scenes/Mainmenu.json", R"({"objects": []})");
        assets.write("audio/Chime.json", R"({"duration": 0.2, "layers": [{"waveform": "sine", "frequency": 440}]})");
        world = menutest::makeWorld(assets.path());
        // The store is handed over in the config from which a world is built, so a save on disk
        // needs a second world, which replaces the first.
        if (!savePath.empty()) {
            engine::WorldConfig cfg;
            cfg.assetsDir = assets.path();
            cfg.store = engine::SettingsStore::open(savePath);
            world = std::make_unique<engine::World>(std::move(cfg));
        }
        GameObject& canvas = world->createObject("Canvas");
        canvas.addComponent<engine::Canvas>();
        GameObject& titleObject = world->createObject("Title", &canvas);
        image = &titleObject.addComponent<engine::Image>();
        image->color = engine::Color{1, 1, 1, 0};
        titleObject.addComponent<engine::AudioSource>().clip.name = "Chime";
        buttons = &world->createObject("Buttons", &canvas);
        buttons->setActive(false);
        title = &titleObject.addComponent<TitleScript>();
        title->titulo = image;
        title->botones = buttons;
        world->step();
    }
    menutest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    engine::Image* image = nullptr;
    GameObject* buttons = nullptr;
    TitleScript* title = nullptr;
};

TEST(TitleScript, FadesInOnTheCueAndShowsTheButtonsOneFrameAfterOpaque) {
    TitleFixture f;
    // At 60 frames per second these are 2 seconds, longer than the whole fade takes, so a fade
    // that began without its cue would be noticed.
    for (int i = 0; i < 120; ++i) f.world->step();
    EXPECT_EQ(f.image->color.a, 0) << "nothing moves before the animation's cue";
    EXPECT_FALSE(f.buttons->activeSelf());

    ASSERT_TRUE(engine::callOperation(*f.title, "muestraTitulo"));
    int frames = 0;
    while (f.image->color.a < 1 && frames < 1000) {
        EXPECT_FALSE(f.buttons->activeSelf()) << "frame " << frames;
        float before = f.image->color.a;
        f.world->step();
        ++frames;
        // One frame adds 0.6 / 60 = 0.01, which gives the 100 frames expected below. Rounding in
        // the float sum may move the end by a frame, hence the tolerance there.
        EXPECT_NEAR(f.image->color.a - before, f.world->time().deltaTime * 0.6f, 1e-6);
    }
    // From 0 at 0.6 per second: about 1 / 0.6 s of 60 frames per second.
    EXPECT_NEAR(frames, 100, 1);
    EXPECT_FALSE(f.buttons->activeSelf()) << "the frame that reached 1 only raised the alpha";
    // The script looks at the alpha before raising it, so the buttons need one more frame that
    // begins with the image already opaque.
    f.world->step();
    EXPECT_TRUE(f.buttons->activeSelf());
    const float alpha = f.image->color.a;
    f.world->step();
    EXPECT_EQ(f.image->color.a, alpha) << "the fade is over";
}

TEST(TitleScript, AnOpaqueTitleShowsTheButtonsOnTheNextFrame) {
    TitleFixture f;
    // Starting at 1 leaves nothing to raise, so the cue's first frame goes straight to the
    // buttons.
    f.image->color.a = 1;
    engine::callOperation(*f.title, "muestraTitulo");
    f.world->step();
    EXPECT_TRUE(f.buttons->activeSelf());
    EXPECT_EQ(f.image->color.a, 1);
}

TEST(TitleScript, PlayLoadsTheMainMenuEvenDuringTheFade) {
    TitleFixture f;
    engine::callOperation(*f.title, "muestraTitulo");
    // One frame brings the alpha to about 0.01, so play is pressed while the fade is still
    // running.
    f.world->step();
    engine::callOperation(*f.title, "pulsaplay");
    f.world->step();
    EXPECT_EQ(f.world->activeSceneName(), "Mainmenu");
}

TEST(TitleScript, SoundCuePlaysTheTitleObjectsSource) {
    TitleFixture f;
    auto& audio = f.world->system<engine::AudioSystem>();
    audio.clearPlays();
    engine::callOperation(*f.title, "suena");
    // No frame runs between the two cues, so the second comes while the clip of 0.2 s has not
    // ended, and it still counts as a play of its own.
    engine::callOperation(*f.title, "suena");
    ASSERT_EQ(audio.plays().size(), 2u);
    EXPECT_EQ(audio.plays()[0].clip, "Chime");
    EXPECT_EQ(audio.plays()[0].sourcePath, "Canvas/Title");
}

TEST(TitleScript, LinksComeFromTheSettingsAndOnlyWebAddressesOpen) {
    TitleFixture f;
    EXPECT_EQ(f.title->urlFacebook, "https://example.org/facebook");
    EXPECT_EQ(f.title->urlMore, "https://example.org/more");
    for (const char* op : {"VeAFacebook", "VeATwiter", "VeARate", "VeAMore"}) engine::callOperation(*f.title, op);
    // The addresses are listed in the order of the calls, and the refused one leaves no gap or
    // empty entry.
    EXPECT_EQ(f.world->application().openedUrls(),
              (std::vector<std::string>{"https://example.org/facebook", "http://example.org/twitter",
                                        "https://example.org/more"}));
    EXPECT_TRUE(menutest::hasLog(engine::LogLevel::Error,
                                 "TitleScript: urlRate was not opened: only http:// and https:// addresses are opened"));
}

TEST(TitleScript, MissingOrBadLinkSettingsAreReportedAndOpenNothing) {
    {
        TitleFixture f(nullptr);
        EXPECT_TRUE(engine::Log::instance().contains("TitleScript: the title links cannot be read"));
        engine::callOperation(*f.title, "VeAFacebook");
        EXPECT_TRUE(f.world->application().openedUrls().empty());
    }
    {
        // A value of the wrong kind and an absent key get the same message, and neither stops the
        // other links from being read.
        TitleFixture f(R"({"urlFacebook": "https://example.org/f", "urlTwiter": 7, "urlRate": "https://example.org/r"})");
        EXPECT_TRUE(engine::Log::instance().contains("TitleLinks.json: \"urlTwiter\" is missing or not a text"));
        EXPECT_TRUE(engine::Log::instance().contains("TitleLinks.json: \"urlMore\" is missing or not a text"));
        EXPECT_EQ(f.title->urlRate, "https://example.org/r");
    }
}

// A save that cannot be used keeps the run's progress in memory only: the title screen says so in
// one line, with the reason; a usable save adds nothing.
TEST(TitleScript, ASaveThatCannotBeUsedIsShownOnTheTitleScreen) {
    menutest::TempAssets saves;
    // Writing a file inside "folder.db" creates a folder of that name, so the save's path leads to
    // a folder.
    saves.write("folder.db/inside", "");
    {
        TitleFixture f(kLinks, saves.path() + "/folder.db");
        GameObject* line = f.world->find("Canvas/UnkeptProgress");
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->getComponent<engine::Text>()->text, "Progress will not be kept: the save cannot be used (it is a folder)");
    }
    // Nothing exists at this path yet, and that counts as a usable save.
    TitleFixture usable(kLinks, saves.path() + "/save.db");
    EXPECT_EQ(usable.world->find("Canvas/UnkeptProgress"), nullptr);
}

// An item catalogue that is there but cannot be read leaves every fighter without stats: the title
// screen says so (content without a catalogue needs none, and shows nothing).
TEST(TitleScript, AnUnreadableItemCatalogueIsShownOnTheTitleScreen) {
    TitleFixture f;
    f.assets.write("Resources/EquipmentDataSetting.json", "{garbage");
    // The fixture has already run the start, without a catalogue, before the test can write one.
    // Calling start() again makes the script look at the unreadable file.
    f.title->start();
    GameObject* line = f.world->find("Canvas/UnkeptProgress");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->getComponent<engine::Text>()->text, "The item catalogue cannot be read (see the log): the fighter has no stats");
}

}  // namespace
