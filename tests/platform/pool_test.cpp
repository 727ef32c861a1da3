// Pooled copies of templates: a destroyed copy is parked and comes back as the template has it,
// with every lifecycle call of a new copy, while handles to its old life stay dead.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/scene/component.h"
#include "platform/scene/describe.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace {

// Shared by the components below and the fixture; SetUp empties it, and tests clear it again where
// only later calls matter. Some tests compare the whole vector, so the order of the entries and
// any extra call count too.
std::vector<std::string> g_calls;

/// A reusable component with a designer field and some state of its own.
class Glow : public engine::Component {
public:
    float strength = 0;
    int uses = 0;  // not a designer field: onReuse puts it back
    // The name is read when the call arrives, not when the copy was made. A reused copy that was
    // renamed must therefore have its name back before it is woken, or the log would read "awake
    // Renamed" rather than "awake Spark".
    void awake() override { g_calls.push_back("awake " + gameObject().name()); }
    void start() override { g_calls.push_back("start " + gameObject().name()); }
    void onDestroy() override { g_calls.push_back("destroy " + gameObject().name()); }
    void onReuse() override { uses = 0; }
    // Only strength is described, so it has a value in the template to come back to. The
    // description does not mention uses, which leaves its reset to onReuse.
    static void describe(engine::TypeBuilder<Glow>& t) { t.reusable().field("strength", &Glow::strength); }
};
SD_REGISTER_COMPONENT(Glow);

/// The same without the reusable mark: copies holding it are never parked.
class Plain : public engine::Component {
public:
    void onDestroy() override { g_calls.push_back("destroy plain"); }
    // The empty body matters: with reusable() here, a Lump copy would no longer show what happens
    // to a type that lacks the mark.
    static void describe(engine::TypeBuilder<Plain>&) {}
};
SD_REGISTER_COMPONENT(Plain);

/// A reusable component that records its updates, by object name and frame.
class Beat : public engine::Component {
public:
    void update() override {
        // An entry such as "update After@3" holds both who was updated and in which frame, so one
        // comparison checks the order within a frame and the first frame of a reused copy.
        g_calls.push_back("update " + gameObject().name() + "@" + std::to_string(world().time().frameCount));
    }
    static void describe(engine::TypeBuilder<Beat>& t) { t.reusable(); }
};
SD_REGISTER_COMPONENT(Beat);

/// A reusable component that points at an object of its own copy, with a list of values beside.
class Aim : public engine::Component {
public:
    // Given by name in the template ("Tip"), yet it must resolve to the child inside the same
    // copy. Restoring it is more than copying a stored value, since each copy has its own Tip.
    engine::ObjectRef target;
    std::vector<float> weights;
    static void describe(engine::TypeBuilder<Aim>& t) {
        t.reusable().field("target", &Aim::target).field("weights", &Aim::weights);
    }
};
SD_REGISTER_COMPONENT(Aim);

/// Takes a parked copy from its update, when told to.
class Taker : public engine::Component {
public:
    engine::TemplateRef from;
    bool takeNow = false;
    void update() override {
        // The taking happens in the middle of the world's update pass, which is the moment under
        // test. The template reference must be set before takeNow is.
        if (takeNow) world().spawnPooled(from, {}, engine::identityRotation());
        // One request gives one copy; later frames take nothing until a test sets the flag again.
        takeNow = false;
    }
    // No fields are described, so the test sets them in code after addComponent.
    static void describe(engine::TypeBuilder<Taker>&) {}
};
SD_REGISTER_COMPONENT(Taker);

class Pool : public ::testing::Test {
protected:
    // The template files are written before the world loads Spark. Each test starts with its own
    // assets and world, so no parked copy carries over from one test to the next.
    void SetUp() override {
        g_calls.clear();
        // The values differ from the components' defaults and from each other: scale 2, strength 3
        // on the root and 5 on Core, which is also inactive. A copy that came back with defaults,
        // or with root and child values mixed up, would fail the comparisons.
        assets.write("templates/Spark.json", R"({"name": "Spark", "scale": [2, 2, 2],
            "components": [{"type": "Glow", "strength": 3}],
            "children": [{"name": "Core", "active": false, "position": [0, 1, 0],
                          "components": [{"type": "Glow", "strength": 5}]}]})");
        assets.write("templates/Pulse.json", R"({"name": "Pulse", "components": [{"type": "Beat"}]})");
        assets.write("templates/Lump.json", R"({"name": "Lump", "components": [{"type": "Plain"}]})");
        assets.write("scenes/Empty.json", R"({"objects": []})");
        world = enginetest::makeWorld(assets);
        spark = world->loadTemplate("Spark");
    }
    // Gives a parked copy if there is one and otherwise a new one, so tests compare pointers to
    // tell which they got.
    engine::GameObject* take(engine::Vec3 at = {0, 0, 0}) { return world->spawnPooled(spark, at, engine::identityRotation()); }
    // Matches whole entries: "start Spark" is not found by looking for "start".
    bool called(const std::string& s) const { return std::count(g_calls.begin(), g_calls.end(), s) > 0; }

    // Declared before the world, so it is destroyed after it.
    enginetest::TempAssets assets;
    std::unique_ptr<engine::World> world;
    engine::TemplateRef spark;
};

TEST_F(Pool, ADestroyedCopyComesBackAsTheTemplateHasItWithItsOldHandlesDead) {
    engine::GameObject* first = take({1, 2, 3});
    world->step();
    // Made while the copy is in use, so it belongs to the first life. It has to stay empty even
    // when the same object is alive again at the same address.
    engine::ObjectRef oldRef(first);
    engine::GameObject* core = first->findChild("Core");
    // From here every kind of state is changed: active flag, placement, scale, described field,
    // undescribed field and name. Each has its own check after the reuse.
    core->setActive(true);
    core->localPosition = {9, 9, 9};
    first->localScale = {7, 7, 7};
    first->getComponent<Glow>()->strength = 99;
    first->getComponent<Glow>()->uses = 4;
    first->setName("Renamed");
    world->destroy(*first);
    EXPECT_FALSE(oldRef) << "a parked copy's old handles test empty at once";
    EXPECT_EQ(world->findIncludingInactive("Renamed"), nullptr) << "parked copies are out of the scene";
    // The checks above run before this step, so the handle and the lookup must change within
    // destroy itself. The step then gives any delayed destroy call its chance to show up in the
    // log.
    world->step();
    EXPECT_FALSE(called("destroy Renamed")) << "parking is no destroy";

    g_calls.clear();
    engine::GameObject* again = take({4, 5, 6});
    // An assertion rather than an expectation, because the raw core pointer from the first life is
    // read again below and belongs to this copy only if the object is the same.
    ASSERT_EQ(again, first) << "the parked copy is reused";
    EXPECT_FALSE(oldRef);
    EXPECT_TRUE(engine::ObjectRef(again));
    EXPECT_EQ(again->name(), "Spark");
    EXPECT_EQ(again->position(), engine::Vec3(4, 5, 6));
    EXPECT_EQ(again->localScale, engine::Vec3(2, 2, 2));
    EXPECT_FLOAT_EQ(again->getComponent<Glow>()->strength, 3);
    EXPECT_EQ(again->getComponent<Glow>()->uses, 0);
    EXPECT_FALSE(core->activeSelf());
    EXPECT_EQ(core->localPosition, engine::Vec3(0, 1, 0));
    EXPECT_FLOAT_EQ(core->getComponent<Glow>()->strength, 5);
    // The exact list also shows that start has not run yet, and that the inactive Core is woken
    // along with its parent.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"awake Spark", "awake Core"})) << "woken at once, as a new copy";
    world->step();
    EXPECT_TRUE(called("start Spark"));
    EXPECT_FALSE(called("start Core")) << "the hidden child waits, as in a new copy";
    EXPECT_NE(take(), again) << "a copy in use is not handed out twice";
}

// A copy of a template that nests another one, with overrides and a rect on both levels, comes
// back equal to a new copy after its placement, rect and fields were all changed.
TEST_F(Pool, AReusedCopyOfANestingTemplateEqualsANewOne) {
    // Badge builds on Spark, so its copies hold Spark's Core beside their own Rim, and Spark's
    // Glow (3) ahead of their own (8). Position, rect and name are given at this outer level.
    assets.write("templates/Badge.json", R"({"template": "Spark", "name": "Badge", "position": [1, 0, 0],
        "rect": {"anchorMin": [0, 1], "sizeDelta": [40, 20], "anchoredPosition": [3, 4, 5]},
        "components": [{"type": "Glow", "strength": 8}],
        "children": [{"name": "Rim", "rect": {"pivot": [0, 0]}, "components": [{"type": "Glow"}]}]})");
    engine::TemplateRef badge = world->loadTemplate("Badge");
    auto spawnBadge = [&] { return world->spawnPooled(badge, {}, engine::identityRotation()); };
    engine::GameObject* used = spawnBadge();
    world->step();
    used->setName("Used");
    used->localScale = {5, 5, 5};
    used->rect() = engine::RectTransform{};
    used->rect().pivot = {1, 1};
    for (engine::GameObject* child : {used->findChild("Core"), used->findChild("Rim")}) {
        ASSERT_NE(child, nullptr);
        child->setActive(true);
        child->localPosition = {9, 9, 9};
        // Core has no rect in its template, so only Rim's is changed here.
        if (child->hasRect()) child->rect().sizeDelta = {1, 1};
        child->getComponent<Glow>()->strength = 77;
    }
    used->getComponent<Glow>()->strength = 99;
    world->destroy(*used);
    world->step();
    engine::GameObject* again = spawnBadge();
    ASSERT_EQ(again, used) << "the parked copy is reused";
    // Made by spawn, not from the pool, to serve as the yardstick for the reused copy.
    engine::GameObject* fresh = world->spawn(badge, {}, engine::identityRotation());

    auto same = [](const engine::GameObject& a, const engine::GameObject& b, const std::string& what) {
        EXPECT_EQ(a.name(), b.name()) << what;
        EXPECT_EQ(a.activeSelf(), b.activeSelf()) << what;
        EXPECT_EQ(a.localPosition, b.localPosition) << what;
        EXPECT_EQ(a.localScale, b.localScale) << what;
        ASSERT_EQ(a.components().size(), b.components().size()) << what;
        // The casts to Glow hold because Spark, Badge, Core and Rim carry no other component type.
        for (size_t i = 0; i < a.components().size(); ++i)
            EXPECT_FLOAT_EQ(static_cast<const Glow&>(*a.components()[i]).strength,
                            static_cast<const Glow&>(*b.components()[i]).strength) << what << " " << i;
        ASSERT_EQ(a.hasRect(), b.hasRect()) << what;
        // Both sides agree at this point, so without a rect nothing is left to compare.
        if (!a.hasRect()) return;
        const engine::RectTransform &ra = *a.rectIfAny(), &rb = *b.rectIfAny();
        EXPECT_EQ(ra.anchorMin, rb.anchorMin) << what;
        EXPECT_EQ(ra.anchorMax, rb.anchorMax) << what;
        EXPECT_EQ(ra.pivot, rb.pivot) << what;
        EXPECT_EQ(ra.anchoredPosition, rb.anchoredPosition) << what;
        EXPECT_EQ(ra.sizeDelta, rb.sizeDelta) << what;
    };
    same(*again, *fresh, "the root");
    EXPECT_EQ(again->name(), "Badge");
    ASSERT_EQ(again->components().size(), 2u) << "the nested template's Glow, then this one's";
    EXPECT_FLOAT_EQ(static_cast<const Glow&>(*again->components()[1]).strength, 8);
    EXPECT_EQ(again->rectIfAny()->sizeDelta, engine::Vec2(40, 20));
    for (const char* child : {"Core", "Rim"}) same(*again->findChild(child), *fresh->findChild(child), child);
}

// The pool reads a template's values once, from its first copy: a reference still resolves in
// the copy that is reused, and a value changed in one copy's use does not reach the next.
TEST_F(Pool, AReusedCopysReferencesPointIntoItself) {
    assets.write("templates/Pointer.json", R"({"name": "Pointer",
        "components": [{"type": "Aim", "target": "Tip", "weights": [1, 2]}],
        "children": [{"name": "Tip"}]})");
    engine::TemplateRef pointer = world->loadTemplate("Pointer");
    auto spawnPointer = [&] { return world->spawnPooled(pointer, {}, engine::identityRotation()); };
    engine::GameObject* first = spawnPointer();  // the pool plans from this one
    engine::GameObject* second = spawnPointer();
    world->step();
    second->getComponent<Aim>()->weights = {7, 7, 7};
    // Points the second copy at the first one, so a reference left over from this use would be
    // noticed when the copy is taken again.
    second->getComponent<Aim>()->target = first;
    world->destroy(*first);
    world->destroy(*second);
    world->step();
    // first was parked before second, so second comes out first. Neither is given back inside the
    // loop, which makes the next round reach first.
    for (engine::GameObject* expected : {second, first}) {
        engine::GameObject* again = spawnPointer();
        ASSERT_EQ(again, expected) << "the copy parked last is taken first";
        const Aim& aim = *again->getComponent<Aim>();
        EXPECT_EQ(aim.target.get(), again->findChild("Tip")) << again->name() << " points at its own tip";
        EXPECT_EQ(aim.weights, (std::vector<float>{1, 2}));
    }
}

TEST_F(Pool, TheDestroyDelayHoldsAndPrewarmedCopiesAreUsedFirst) {
    world->prewarmPool(spark, 2);
    EXPECT_TRUE(g_calls.empty()) << "prewarmed copies are not woken";
    engine::GameObject* a = take();
    engine::GameObject* b = take();
    world->step();
    engine::ObjectRef ra(a);
    // The delay is in seconds and runs out on the 30th step, so one step is 1/60 s: after 29 steps
    // about 0.483 s have passed, after 30 the full 0.5 s.
    world->destroy(*a, 0.5f);
    for (int i = 0; i < 29; ++i) world->step();
    EXPECT_TRUE(ra) << "still there before its delay";
    world->step();
    EXPECT_FALSE(ra) << "parked once its delay is over";
    // Both prewarmed copies were handed out above, so a is the only one parked.
    EXPECT_EQ(take(), a);
    EXPECT_NE(b, a);
    // Two wakings for the prewarmed copies when they were taken, and one more for a when it was
    // reused.
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "awake Spark"), 3);
}

// A copy taken again from an update is updated from the next frame on, after everything made
// before it, and taking it skips no other component's update in that frame.
TEST_F(Pool, ACopyTakenDuringTheUpdatesSkipsNoOtherUpdate) {
    engine::TemplateRef pulse = world->loadTemplate("Pulse");
    engine::GameObject* copy = world->spawnPooled(pulse, {}, engine::identityRotation());
    world->step();
    world->destroy(*copy);
    // Made before After, so the taking comes while After's update in that frame is still due. Were
    // After skipped, "update After@3" would be missing.
    Taker& taker = world->createObject("Taker").addComponent<Taker>();
    taker.from = pulse;
    world->createObject("After").addComponent<Beat>();
    world->step();
    g_calls.clear();
    taker.takeNow = true;
    world->step();
    world->step();
    // Pulse's object is older than After, yet its update comes last in frame 4: being taken again
    // puts it behind what already exists. It has no entry for frame 3, the frame in which it was
    // taken.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"update After@3", "update After@4", "update Pulse@4"}));
}

TEST_F(Pool, CopiesThatCannotBeReusedAreDestroyed) {
    struct Case {
        const char* what;
        std::function<engine::GameObject*()> make;
        const char* destroyCall;
    };
    // The lambdas run only inside the loop, after the log is cleared, so each case sees just its
    // own calls.
    const std::vector<Case> cases = {
        {"a template with a type that is not reusable",
         [&] { return world->spawnPooled(world->loadTemplate("Lump"), {}, engine::identityRotation()); }, "destroy plain"},
        {"a copy whose tree was changed",
         [&] {
             engine::GameObject* c = take();
             // The extra child has no counterpart in the template, so this copy no longer has the
             // template's shape.
             world->createObject("Extra", c);
             return c;
         },
         "destroy Spark"},
    };
    for (const Case& c : cases) {
        g_calls.clear();
        engine::GameObject* copy = c.make();
        world->step();
        world->destroy(*copy);
        world->step();
        EXPECT_TRUE(called(c.destroyCall)) << c.what;
    }
}

TEST_F(Pool, ParkedCopiesGoWithTheScene) {
    engine::GameObject* copy = take();
    world->step();
    world->destroy(*copy);
    world->step();
    // Shows that the copy was parked and not destroyed, so the destroy calls checked next come
    // from the scene change.
    ASSERT_FALSE(called("destroy Spark"));
    ASSERT_TRUE(world->loadSceneNow("Empty"));
    EXPECT_TRUE(called("destroy Spark"));
    EXPECT_TRUE(called("destroy Core"));
    g_calls.clear();
    take();
    EXPECT_TRUE(called("awake Spark")) << "a new copy after the scene change";
}

}  // namespace
