// The effect registry: lookup by exact name, the six request forms, and the not-found line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixture.h"
#include "presentation/effect_manager.h"

using engine::GameObject;
using engine::Vec3;
using presentationtest::build;
using presentationtest::logCount;
using presentationtest::runFor;

namespace {

// Sends requests to an EffectManager in a small scene and checks which copy appears, where it
// stands, what its parent is and how long it lives. SetUp loads the scene and steps once so that
// the manager has started; each test then calls the PlayingEffect overloads and finds the result
// by the template's root name, SparkCopy. Because the lookup goes by name, copies from earlier
// requests must be gone before a new one is judged. The Point, Placement and Parent objects have
// different positions and rotations, so a copy that took its transform from the wrong one fails
// the comparison.
class EffectRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("templates/Spark.json", R"({"name": "SparkCopy", "children": [{"name": "Glow"}]})");
        assets.write("templates/Other.json", R"({"name": "OtherCopy"})");
        world = presentationtest::makeWorld(assets);
        // The second "Spark" entry must never be used: the first entry with a name wins.
        presentationtest::loadScene(*world, assets, "Effects", R"(
            {"name": "Point", "position": [1, 2, 3], "rotation": [0, 90, 0]},
            {"name": "Placement", "position": [4, 5, 6], "rotation": [0, 0, 45]},
            {"name": "Parent", "position": [10, 0, 0], "rotation": [0, 180, 0]},
            {"name": "Effects", "components": [{"type": "EffectManager", "effect_List": [
                {"effectName": "Spark", "efxPref": "Spark", "pointEfx": "Point"},
                {"effectName": "Spark", "efxPref": "Other", "pointEfx": "Placement"}]}]})");
        // The manager publishes its instance at start, so reading it before this frame would miss
        // the one just loaded.
        world->step();
        manager = EffectManager::instance;
        ASSERT_NE(manager, nullptr);
        point = world->find("Point");
        placement = world->find("Placement");
        parent = world->find("Parent");
    }

    // Null once the copy is gone; with several copies alive it cannot tell them apart, and tests
    // then use a path instead.
    GameObject* copy() const { return world->find("SparkCopy"); }

    static void expectNear(Vec3 a, Vec3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-4);
        EXPECT_NEAR(a.y, b.y, 1e-4);
        EXPECT_NEAR(a.z, b.z, 1e-4);
    }
    // A quaternion and its negative describe the same rotation, so the dot product may be 1 or -1;
    // the absolute value accepts both.
    static void expectSameRotation(engine::Quat a, engine::Quat b) { EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-4); }

    presentationtest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    EffectManager* manager = nullptr;
    GameObject* point = nullptr;
    GameObject* placement = nullptr;
    GameObject* parent = nullptr;
};

TEST_F(EffectRegistry, UnknownNameLogsOneLineAndSpawnsNothingInEveryForm) {
    // One wrapper per overload, so that the same unknown name can be put through all six.
    const std::vector<std::function<void(EffectManager&, std::string_view)>> forms = {
        [](EffectManager& m, std::string_view n) { m.PlayingEffect(n); },
        [&](EffectManager& m, std::string_view n) { m.PlayingEffect(n, placement); },
        [&](EffectManager& m, std::string_view n) { m.PlayingEffect(n, placement, 2.0f); },
        [&](EffectManager& m, std::string_view n) { m.PlayingEffect(n, placement, parent); },
        [&](EffectManager& m, std::string_view n) { m.PlayingEffect(n, placement, parent, 2.0f); },
        [&](EffectManager& m, std::string_view n) {
            // This is the only form whose result is checked, as it hands back the copy; for an
            // unknown name that is null.
            EXPECT_EQ(m.PlayingEffect(n, Vec3(0, 0, 0), engine::identityRotation(), parent), nullptr);
        },
    };
    // A stray copy would show either as an extra root or as a child of the parent, so both counts
    // are checked after each request.
    const size_t roots = world->roots().size();
    for (size_t i = 0; i < forms.size(); ++i) {
        SCOPED_TRACE("form " + std::to_string(i));
        // Emptied for each form, so the count of one below covers this request alone.
        engine::Log::instance().clear();
        // Names differing only in case are different names.
        forms[i](*manager, "spark");
        ASSERT_EQ(engine::Log::instance().lines().size(), 1u);
        EXPECT_EQ(engine::Log::instance().lines()[0].text, "Effect [spark] : is not found");
        EXPECT_EQ(engine::Log::instance().lines()[0].level, engine::LogLevel::Log);
        EXPECT_EQ(world->roots().size(), roots);
        EXPECT_EQ(parent->children().size(), 0u);
    }
}

TEST_F(EffectRegistry, EachFormPlacesAndParentsTheCopy) {
    struct Case {
        const char* label;
        std::function<void()> request;
        Vec3 position;
        engine::Quat rotation;
        GameObject* parent;
    };
    const engine::Quat identity = engine::identityRotation();
    // Expected transforms are read here, before any request runs. A nullptr third argument picks
    // the parent overload, since it cannot convert to a float time. With placement at (4, 5, 6)
    // turned 45 degrees about z and parent at (10, 0, 0) turned 180 about y, the parented copy is
    // expected at (10, 0, 0) with the 45 degree turn alone, not the two combined.
    const std::vector<Case> cases = {
        {"name only: the entry's point", [&] { manager->PlayingEffect("Spark"); }, point->position(), point->rotation(), nullptr},
        {"placement", [&] { manager->PlayingEffect("Spark", placement); }, placement->position(), placement->rotation(), nullptr},
        {"placement, destroy time", [&] { manager->PlayingEffect("Spark", placement, 2.0f); }, placement->position(),
         placement->rotation(), nullptr},
        // Parented forms end on the parent's origin, keeping the placement's world rotation.
        {"placement, parent", [&] { manager->PlayingEffect("Spark", placement, parent); }, parent->position(),
         placement->rotation(), parent},
        {"placement, parent, destroy time", [&] { manager->PlayingEffect("Spark", placement, parent, 2.0f); },
         parent->position(), placement->rotation(), parent},
        {"absent parent: the world origin", [&] { manager->PlayingEffect("Spark", placement, nullptr); }, Vec3(0, 0, 0),
         placement->rotation(), nullptr},
        // The vector form keeps its world placement under the parent.
        {"vector, parent", [&] { manager->PlayingEffect("Spark", Vec3(7, 8, 9), identity, parent); }, Vec3(7, 8, 9),
         identity, parent},
        {"vector, no parent", [&] { manager->PlayingEffect("Spark", Vec3(7, 8, 9), identity, nullptr); }, Vec3(7, 8, 9),
         identity, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.request();
        GameObject* spawned = world->findIncludingInactive("SparkCopy");
        ASSERT_NE(spawned, nullptr);
        // OtherCopy would come from the second Spark entry, so its absence shows that the first
        // one was used.
        EXPECT_EQ(world->find("OtherCopy"), nullptr);
        EXPECT_NE(spawned->findChild("Glow"), nullptr) << "the whole template tree is copied";
        EXPECT_EQ(spawned->parent(), c.parent);
        expectNear(spawned->position(), c.position);
        expectSameRotation(spawned->rotation(), c.rotation);
        // The next case searches for the same name, so this copy is destroyed and a frame is run
        // before going on. The timed cases therefore end here, long before their 2 s.
        world->destroy(*spawned);
        world->step();
    }
}

TEST_F(EffectRegistry, VectorFormReturnsTheCopy) {
    GameObject* returned = manager->PlayingEffect("Spark", Vec3(1, 1, 1), engine::identityRotation(), nullptr);
    EXPECT_EQ(returned, copy());
}

TEST_F(EffectRegistry, DestroyTimeRemovesTheCopyLaterAndOnlyThen) {
    const std::vector<std::pair<const char*, std::function<void()>>> timed = {
        {"placement", [&] { manager->PlayingEffect("Spark", placement, 2.0f); }},
        {"parent", [&] { manager->PlayingEffect("Spark", placement, parent, 2.0f); }},
    };
    for (const auto& [label, request] : timed) {
        SCOPED_TRACE(label);
        request();
        // 1.9 s is just short of the 2 s lifetime, and the further 0.15 s brings the total to 2.05
        // s, just past it.
        runFor(*world, 1.9);
        EXPECT_NE(copy(), nullptr);
        runFor(*world, 0.15);
        EXPECT_EQ(copy(), nullptr);
    }
    // Without a destroy time the copy stays.
    manager->PlayingEffect("Spark", placement);
    manager->PlayingEffect("Spark", placement, parent);
    runFor(*world, 5);
    // Both copies share a name, so paths separate them: one under Parent, the other, with the
    // leading slash, at the root.
    EXPECT_NE(world->find("Parent/SparkCopy"), nullptr);
    EXPECT_NE(world->find("/SparkCopy"), nullptr);
}

// Spark is registered, yet a null placement in this form takes the same path as an unknown name:
// one log line, and no copy even though the parent is valid.
TEST_F(EffectRegistry, TimedParentRequestWithoutPlacementCountsAsNotFound) {
    engine::Log::instance().clear();
    manager->PlayingEffect("Spark", nullptr, parent, 1.0f);
    EXPECT_EQ(logCount("Effect [Spark] : is not found"), 1);
    EXPECT_EQ(copy(), nullptr);
    EXPECT_EQ(parent->children().size(), 0u);
}

// Building a second manager leaves the first in place until a frame starts the new one, which then
// takes over the instance. Code that keeps the old pointer, as the fixture's manager does, goes on
// talking to the earlier registry.
TEST_F(EffectRegistry, InstanceIsSetWhenStartedNotWhenCreated) {
    EffectManager* first = manager;
    build(*world, R"({"name": "Later", "components": [{"type": "EffectManager"}]})");
    EXPECT_EQ(EffectManager::instance, first);
    world->step();
    EXPECT_NE(EffectManager::instance, first);
    EXPECT_EQ(&EffectManager::instance->gameObject(), world->find("Later"));
}

}  // namespace
