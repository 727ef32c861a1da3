// The sound registry: lookup by exact name, the seven request forms, and the not-found line.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.h"
#include "platform/systems/audio.h"
#include "presentation/sound_manager.h"

using engine::GameObject;
using engine::Vec3;
using presentationtest::build;
using presentationtest::logCount;
using presentationtest::runFor;

namespace {

// Places the manager at (1, 2, 3) and the Spot object at (4, 5, 6), so the position of a recorded
// sound tells which of the two it was placed by. Every test starts with a new world and an empty
// list of plays.
class SoundRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("audio/hit.json", R"({"duration": 0.2, "layers": [{"waveform": "sine", "frequency": 200}]})");
        assets.write("audio/other.json", R"({"duration": 0.2, "layers": [{"waveform": "square", "frequency": 300}]})");
        world = presentationtest::makeWorld(assets);
        build(*world, R"({"name": "Spot", "position": [4, 5, 6]})");
        // The second "Hit" entry must never sound: the first entry with a name wins.
        build(*world, R"({"name": "Sounds", "position": [1, 2, 3], "components": [{"type": "SoundManager", "sound_List": [
            {"soundName": "Hit", "audioClip": "hit"}, {"soundName": "Hit", "audioClip": "other"}]}]})");
        // The manager is read through its static instance only after a frame has run, which gives
        // the component the chance to start and register itself.
        world->step();
        manager = SoundManager::instance;
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // pointer without checking it again.
        ASSERT_NE(manager, nullptr);
        spot = world->find("Spot");
        // Drops whatever was recorded while the scene started, so the tests count only the plays
        // they ask for.
        audio().clearPlays();
    }
    engine::AudioSystem& audio() const { return world->system<engine::AudioSystem>(); }

    // Declared before the world on purpose: members are destroyed in reverse order, so the world
    // goes first and the folder it was built on outlives it.
    presentationtest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    SoundManager* manager = nullptr;
    GameObject* spot = nullptr;
};

// Sends one unknown name through all seven overloads, wrapped to the same signature, and expects
// the same outcome from each: a single plain log line, no play record and no sound object under
// the parent.
TEST_F(SoundRegistry, UnknownNameLogsOneLineAndPlaysNothingInEveryForm) {
    const std::vector<std::function<void(std::string_view)>> forms = {
        [&](std::string_view n) { manager->PlayingSound(n); },
        [&](std::string_view n) { manager->PlayingSound(n, 1.0f); },
        [&](std::string_view n) { manager->PlayingSound(n, 1.0f, spot); },
        [&](std::string_view n) { manager->PlayingSound(n, 1.0f, spot, true); },
        [&](std::string_view n) { manager->PlayingSound(n, 1.0f, spot, true, true); },
        [&](std::string_view n) { manager->PlayingSound(n, 1.0f, spot, true, true, 2.0f); },
        [&](std::string_view n) { EXPECT_EQ(manager->PlayingSound(n, 1.0f, spot, true, true, true, 1.5f), nullptr); },
    };
    // The index is put in the trace because the forms have no label of their own. Form 0 takes
    // only the name, and form 6 takes the pitch as well.
    for (size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE("form " + std::to_string(i));
        engine::Log::instance().clear();
        // The registry holds "Hit", while "hit" is the name of its audio clip. The request must
        // therefore fail even though a clip of that name exists.
        forms[i]("hit");  // names differing only in case are different names
        // This has to stop the form on failure, since the next lines read the first entry of the
        // list.
        ASSERT_EQ(engine::Log::instance().lines().size(), 1u);
        EXPECT_EQ(engine::Log::instance().lines()[0].text, "[hit] is not found");
        EXPECT_EQ(engine::Log::instance().lines()[0].level, engine::LogLevel::Log);
        EXPECT_TRUE(audio().plays().empty());
        EXPECT_TRUE(spot->children().empty());
    }
}

// A one-shot is played at a point and leaves no object behind. Without a placement object the
// point is the manager's own position, (1, 2, 3); with one it is that object's, (4, 5, 6).
TEST_F(SoundRegistry, OneShotForms) {
    struct Case {
        const char* label;
        std::function<void()> request;
        Vec3 position;
        float volume;
    };
    // Without useParent every longer form plays exactly like the three-argument one.
    const std::vector<Case> cases = {
        {"name", [&] { manager->PlayingSound("Hit"); }, Vec3(1, 2, 3), 1.0f},
        {"name, volume", [&] { manager->PlayingSound("Hit", 1.0f); }, Vec3(1, 2, 3), 1.0f},
        {"name, volume 0.4", [&] { manager->PlayingSound("Hit", 0.4f); }, Vec3(1, 2, 3), 0.4f},
        {"placement", [&] { manager->PlayingSound("Hit", 0.5f, spot); }, Vec3(4, 5, 6), 0.5f},
        {"useParent false", [&] { manager->PlayingSound("Hit", 0.5f, spot, false); }, Vec3(4, 5, 6), 0.5f},
        {"loop, useParent false", [&] { manager->PlayingSound("Hit", 0.5f, spot, false, true); }, Vec3(4, 5, 6), 0.5f},
        {"destroy time, useParent false", [&] { manager->PlayingSound("Hit", 0.5f, spot, false, true, 1.0f); },
         Vec3(4, 5, 6), 0.5f},
        {"pitch, useParent false",
         [&] { EXPECT_EQ(manager->PlayingSound("Hit", 0.5f, spot, false, true, true, 2.0f), nullptr); }, Vec3(4, 5, 6),
         0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Plays and log lines pile up across requests, so both are emptied for each case.
        // Otherwise the count of one would hold for the first case only.
        audio().clearPlays();
        engine::Log::instance().clear();
        c.request();
        ASSERT_EQ(audio().plays().size(), 1u);
        const engine::PlayRecord& play = audio().plays()[0];
        EXPECT_TRUE(play.atPoint);
        // Also shows that the first of the two "Hit" entries was chosen, since the second one
        // names the clip "other".
        EXPECT_EQ(play.clip, "hit");
        EXPECT_EQ(play.position, c.position);
        EXPECT_FLOAT_EQ(play.volume, c.volume);
        EXPECT_TRUE(spot->children().empty()) << "no sound object";
        EXPECT_EQ(logCount("Spawn Obj"), 0);
    }
}

// With useParent set, each longer form creates a child of the placement object that carries its
// own source. The table states how the forms differ: which ones start the source, which ones log
// the spawn, and what each writes into the source.
TEST_F(SoundRegistry, SoundObjectFormsCreateASourceOnTheParentsOrigin) {
    struct Case {
        const char* label;
        // Only the pitch form hands back its object. The wrappers of the other forms return null
        // to fit the common signature.
        std::function<GameObject*()> request;
        bool playing, loop;
        float volume, pitch, minDistance;
        bool logged;
    };
    // Passing a loop flag is what starts the source: the destroy time case passes false and still
    // plays, once. The pitch case asks for 0.7 and expects volume 0, and it alone changes the
    // minimum distance, from 1 to 6.
    const std::vector<Case> cases = {
        // Set up but not started.
        {"useParent", [&] { manager->PlayingSound("Hit", 0.7f, spot, true); return nullptr; }, false, false, 0.7f, 1, 1, false},
        {"loop", [&] { manager->PlayingSound("Hit", 0.7f, spot, true, true); return nullptr; }, true, true, 0.7f, 1, 1, false},
        {"destroy time", [&] { manager->PlayingSound("Hit", 0.7f, spot, true, false, 5.0f); return nullptr; }, true, false,
         0.7f, 1, 1, true},
        // Starts silent whatever the volume asked.
        {"pitch", [&] { return manager->PlayingSound("Hit", 0.7f, spot, true, true, false, 1.5f); }, true, true, 0.0f, 1.5f,
         6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        audio().clearPlays();
        engine::Log::instance().clear();
        GameObject* returned = c.request();
        ASSERT_EQ(spot->children().size(), 1u);
        GameObject* object = spot->children()[0];
        EXPECT_EQ(object->name(), "Hit");
        // The position read here is the world position, so it equals the parent's only if the
        // child sits at a local offset of zero.
        EXPECT_EQ(object->position(), Vec3(4, 5, 6));
        auto* source = object->getComponent<engine::AudioSource>();
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->clip.name, "hit");
        // No frame runs between the request and this check, so the 0.2 second clip cannot have
        // ended yet.
        EXPECT_EQ(source->isPlaying(), c.playing);
        EXPECT_EQ(source->loop, c.loop);
        EXPECT_FLOAT_EQ(source->volume, c.volume);
        EXPECT_FLOAT_EQ(source->pitch, c.pitch);
        EXPECT_FLOAT_EQ(source->minDistance, c.minDistance);
        EXPECT_EQ(audio().plays().size(), c.playing ? 1u : 0u);
        EXPECT_EQ(logCount("Spawn Obj : Hit"), c.logged ? 1 : 0);
        // Wrapped in a string because comparing two character pointers would compare addresses,
        // not text.
        if (std::string(c.label) == "pitch") {
            EXPECT_EQ(returned, object);
        }
        // Removed and stepped so that the next case again finds exactly one child under the
        // parent.
        world->destroy(*object);
        world->step();
    }
}

// The clip lasts 0.2 seconds but loops, so the source never ends by itself and only the destroy
// time of 2 seconds can remove it. The object is seen at 1.9 seconds and is gone by about 2.05.
TEST_F(SoundRegistry, DestroyTimeRemovesTheSoundObjectEvenWhileItLoops) {
    manager->PlayingSound("Hit", 1.0f, spot, true, true, 2.0f);
    runFor(*world, 1.9);
    EXPECT_EQ(spot->children().size(), 1u);
    runFor(*world, 0.15);
    EXPECT_TRUE(spot->children().empty());
    // Without a destroy time the object stays.
    manager->PlayingSound("Hit", 1.0f, spot, true, true);
    // Five seconds is well past the destroy time used above and many lengths of the clip, so
    // neither can be what ends a sound requested without a destroy time.
    runFor(*world, 5);
    EXPECT_EQ(spot->children().size(), 1u);
}

}  // namespace
