// The three UI tweens: pause, start value, easing steps and their end tests.
#include <gtest/gtest.h>

#include "fixture.h"
#include "menus/tween_alpha.h"
#include "menus/tween_position.h"
#include "menus/tween_scale.h"
#include "platform/systems/ui.h"

using engine::Vec3;
using presentationtest::build;
using presentationtest::runFor;

namespace {

// Gives each test its own world and one UI element assembled from JSON, driven by stepping frames.
// The tests then read the element's fields or check whether it still exists.
class Tweens : public ::testing::Test {
protected:
    void SetUp() override { world = presentationtest::makeWorld(assets); }

    // Takes the components as JSON objects separated by commas, without the enclosing brackets,
    // which are added here. The element starts at anchored position zero, so a start value written
    // by a position tween can be seen.
    engine::GameObject& element(const std::string& components) {
        return build(*world, R"({"name": "Element", "rect": {"anchoredPosition": [0, 0, 0]}, "components": [)" +
                                 components + "]}");
    }
    // Looks the element up by name, because a pointer to it could no longer be used once a tween
    // has destroyed it. Inactive objects are included, so merely hiding the element does not count
    // as destroying it.
    bool alive() const { return world->findIncludingInactive("Element") != nullptr; }

    presentationtest::TempAssets assets;
    std::unique_ptr<engine::World> world;
};

TEST_F(Tweens, AlphaWaitsItsPauseThenEasesToTheTargetAndLandsExactly) {
    auto& o = element(R"({"type": "Image", "color": [0.2, 0.4, 0.6, 0.7]},
        {"type": "TweenAlpha", "form": 1, "to": 0, "speed": 6, "deley": 0.5})");
    auto* image = o.getComponent<engine::Image>();
    runFor(*world, 0.45);
    // The start value of 1 is not applied until the pause ends, so the image still shows the alpha
    // from its own description.
    EXPECT_FLOAT_EQ(image->color.a, 0.7f) << "untouched during the pause";
    runFor(*world, 0.1);
    EXPECT_LT(image->color.a, 1.0f);
    // At 60 frames a second each step covers 6/60, a tenth of the remaining way. About three steps
    // after the pause leave roughly 0.9 cubed, or 0.73, which lies between the two bounds.
    EXPECT_GT(image->color.a, 0.5f);
    runFor(*world, 2);
    // Easing by a fraction alone would only come ever closer, so exact equality shows that the
    // tween sets the target value itself at the end.
    EXPECT_EQ(image->color.a, 0.0f);
    EXPECT_EQ(image->color.r, 0.2f) << "only the alpha changes";
    EXPECT_EQ(image->color.g, 0.4f);
    EXPECT_TRUE(alive());
}

// Uses destroyOnFinish to make the end of a tween visible: the element disappears if the end test
// passed within the given time and stays if it did not.
TEST_F(Tweens, EndTests) {
    struct Case {
        const char* label;
        std::string components;
        double after;       // seconds from the start
        bool destroyed;     // the tween finished with destroyOnFinish
    };
    // Speed 600 at 60 frames a second gives a factor of 10, far above 1. With speed 0 nothing
    // moves, so those cases end only if they start close enough: 0.03 away is near enough for
    // alpha and 0.02 for scale, while a distance of 1 never ends. The last case is already on its
    // target, yet must still sit out its pause.
    const Case cases[] = {
        // speed × delta ≥ 1 reaches the target in one step; the next frame's end test finishes it.
        {"alpha in one step", R"({"type": "Image"}, {"type": "TweenAlpha", "form": 0, "to": 1, "speed": 600, "destroyOnFinish": true})",
         0.1, true},
        {"alpha already at target", R"({"type": "Image"}, {"type": "TweenAlpha", "form": 0.5, "to": 0.5, "speed": 0, "destroyOnFinish": true})",
         0.05, true},
        {"alpha, speed 0 away from target", R"({"type": "Image"}, {"type": "TweenAlpha", "form": 0, "to": 1, "speed": 0, "destroyOnFinish": true})",
         5, false},
        {"alpha, negative speed", R"({"type": "Text"}, {"type": "TweenAlpha", "form": 0, "to": 1, "speed": -3, "destroyOnFinish": true})",
         5, false},
        {"alpha, speed 0 within the snap", R"({"type": "Image"}, {"type": "TweenAlpha", "form": 0.97, "to": 1, "speed": 0, "destroyOnFinish": true})",
         0.1, true},
        {"alpha on image and text", R"({"type": "Image"}, {"type": "Text"}, {"type": "TweenAlpha", "form": 1, "to": 0, "speed": 10, "destroyOnFinish": true})",
         2, true},
        {"alpha without destroy", R"({"type": "Image"}, {"type": "TweenAlpha", "form": 0, "to": 1, "speed": 600})", 1, false},
        {"scale eases and lands", R"({"type": "TweenScale", "form": [0, 0, 0], "to": [2, 2, 2], "speed": 8, "destroyOnFinish": true})",
         3, true},
        {"scale, speed 0", R"({"type": "TweenScale", "form": [0, 0, 0], "to": [1, 1, 1], "speed": 0, "destroyOnFinish": true})",
         5, false},
        {"scale within the snap", R"({"type": "TweenScale", "form": [0.98, 1, 1], "to": [1, 1, 1], "speed": 0, "destroyOnFinish": true})",
         0.1, true},
        {"scale waits its pause", R"({"type": "TweenScale", "form": [1, 1, 1], "to": [1, 1, 1], "deley": 1, "destroyOnFinish": true})",
         0.9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The old world is released before the new one is made. Assigning directly would build the
        // second while the first still exists, and each case needs a single element by that name.
        world.reset();
        world = presentationtest::makeWorld(assets);
        element(c.components);
        runFor(*world, c.after);
        EXPECT_EQ(alive(), !c.destroyed);
    }
}

// A tween that has nothing to cover must not need an extra frame after its pause: the end test
// runs as soon as the pause is over.
TEST_F(Tweens, AlphaAtTargetFinishesInTheFrameItsPauseEnds) {
    element(R"({"type": "Image"}, {"type": "TweenAlpha", "form": 1, "to": 1, "speed": 1, "deley": 0.5, "destroyOnFinish": true})");
    world->step();  // started: the pause begins
    // Counted from after the first step, so this stops a little short of the 0.5 second pause.
    runFor(*world, 0.47);
    EXPECT_TRUE(alive());
    // The frame whose routine phase ends the pause also destroys the object.
    while (alive()) world->step();
    // The pause is counted from the first frame, not from time zero, hence the added delta. The
    // tolerance is slightly more than one frame of 1/60 second, about 0.017.
    EXPECT_NEAR(world->time().time, 0.5 + world->fixedDelta(), 0.02);
}

TEST_F(Tweens, ScaleEndsExactlyOnTheTarget) {
    auto& o = element(R"({"type": "TweenScale", "form": [0.5, 0.5, 1], "to": [1.5, 2, 1], "speed": 5})");
    // Six steps of 5/60 each leave about 0.59 of the way, which puts x near 0.9, well between
    // start and target.
    runFor(*world, 0.1);
    EXPECT_GT(o.localScale.x, 0.5f);
    EXPECT_LT(o.localScale.x, 1.5f);
    runFor(*world, 3);
    EXPECT_EQ(o.localScale, Vec3(1.5f, 2, 1));
}

// Unlike alpha and scale, this tween does not set the target at the end. It stops moving once it
// is within 0.05 of it and keeps the value it has reached.
TEST_F(Tweens, PositionStopsWithinReachNotOnTheTarget) {
    auto& o = element(R"({"type": "TweenPosition", "form": [0, 0, 0], "to": [100, 50, 0], "speed": 5})");
    // The way is about 112 units and shrinks by a twelfth each step, so it falls below 0.05 after
    // roughly 90 frames, or 1.5 seconds.
    runFor(*world, 5);
    const Vec3 p = o.rect().anchoredPosition;
    EXPECT_LE(glm::distance(p, Vec3(100, 50, 0)), 0.05f);
    EXPECT_NE(p, Vec3(100, 50, 0));
    runFor(*world, 2);
    // Exact equality is meant: one further easing step would change the value.
    EXPECT_EQ(o.rect().anchoredPosition, p) << "stopped for good";
}

// The distance is 0.03, inside the reach of 0.05, so the tween ends without easing. The element
// was built at zero, so the expected value also shows that the start value is still written.
TEST_F(Tweens, PositionStartingWithinReachStaysAtItsStartValue) {
    auto& o = element(R"({"type": "TweenPosition", "form": [99.97, 50, 0], "to": [100, 50, 0], "speed": 5})");
    runFor(*world, 1);
    EXPECT_EQ(o.rect().anchoredPosition, Vec3(99.97f, 50, 0));
}

TEST_F(Tweens, FrozenEngineTimeHoldsEveryTween) {
    auto& o = element(R"({"type": "Image", "color": [1, 1, 1, 1]}, {"type": "TweenAlpha", "form": 1, "to": 0, "speed": 2},
        {"type": "TweenPosition", "form": [0, 0, 0], "to": [100, 0, 0], "speed": 2},
        {"type": "TweenScale", "form": [1, 1, 1], "to": [3, 3, 3], "speed": 2})");
    runFor(*world, 0.2);
    const float alpha = o.getComponent<engine::Image>()->color.a;
    const Vec3 position = o.rect().anchoredPosition;
    const Vec3 scale = o.localScale;
    world->setTimeScale(0);
    // Frames are counted here instead of calling runFor, which waits for engine time to advance
    // and would never return at time scale 0.
    for (int i = 0; i < 120; ++i) world->step();
    EXPECT_EQ(o.getComponent<engine::Image>()->color.a, alpha);
    EXPECT_EQ(o.rect().anchoredPosition, position);
    EXPECT_EQ(o.localScale, scale);
    world->setTimeScale(1);
    runFor(*world, 0.2);
    // Running again after the freeze shows that the tweens were held, not ended.
    EXPECT_LT(o.getComponent<engine::Image>()->color.a, alpha);
}

}  // namespace
