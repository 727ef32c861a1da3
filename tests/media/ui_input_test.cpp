// Drawing order, hit testing and taps on buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "media_fixture.h"
#include "platform/systems/audio.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"

using engine::Button;
using engine::GameObject;
using engine::Image;
using engine::Vec2;

// Counts the operations that buttons call, and the presses the game's own per-frame code sees.
class MediaTapCounter : public engine::Component {
public:
    // Raised by all three operations, so it counts calls whatever their argument; the two fields
    // below show which value came last.
    int hits = 0;
    float lastNumber = 0;
    std::string lastText;
    // Counted in update, as game code would see it, and so apart from what the buttons do. It
    // shows whether a press reached the game at all.
    int pressesSeen = 0;
    void Hit() { ++hits; }
    void HitWith(float v) {
        ++hits;
        lastNumber = v;
    }
    void Named(std::string s) {
        ++hits;
        lastText = std::move(s);
    }
    void update() override {
        // A tap adds one here, not one for each frame the pointer stays down.
        if (world().input().pointerPressed()) ++pressesSeen;
    }
    // The names given here are what the bindings look up, in code and in scene files. The
    // parameter of each method decides which argument a binding must carry.
    static void describe(engine::TypeBuilder<MediaTapCounter>& t) {
        t.op("Hit", &MediaTapCounter::Hit).op("HitWith", &MediaTapCounter::HitWith).op("Named", &MediaTapCounter::Named);
    }
};
SD_REGISTER_COMPONENT(MediaTapCounter);

namespace {

struct ButtonScene : mediatest::Fixture {
    GameObject* root = nullptr;  // the canvas
    GameObject* receiver = nullptr;
    MediaTapCounter* counter = nullptr;

    // The receiver is made first because the buttons' bindings point at it.
    ButtonScene() {
        root = &canvas("Canvas");
        receiver = &world->createObject("Receiver");
        counter = &receiver->addComponent<MediaTapCounter>();
    }

    Button& button(GameObject& parent, const std::string& name, Vec2 position, Vec2 size, const std::string& op = "Hit",
                   engine::OpArg argument = {}) {
        GameObject& o = element(parent, name, position, size);
        o.addComponent<Image>();
        Button& b = o.addComponent<Button>();
        // The first binding of the button; callers add more through the returned reference.
        b.onClick.push_back({receiver, op, argument});
        return b;
    }
};

TEST(UiDrawOrder, CanvasesBySortingOrderThenDepthFirstInSiblingOrder) {
    mediatest::Fixture f;
    // Created before "Back" but with a higher sorting order, so creation order and drawing order
    // disagree on purpose.
    GameObject& front = f.canvas("Front", 1);
    GameObject& back = f.canvas("Back", 0);
    GameObject& a = f.element(back, "A", {0, 0}, {10, 10});
    GameObject& a1 = f.element(a, "A1", {0, 0}, {10, 10});
    GameObject& b = f.element(back, "B", {0, 0}, {10, 10});
    GameObject& c = f.element(front, "C", {0, 0}, {10, 10});
    GameObject& hidden = f.element(back, "Hidden", {0, 0}, {10, 10});
    f.element(back, "NoGraphic", {0, 0}, {10, 10});  // drawn nothing: left out
    for (GameObject* o : {&a, &a1, &b, &c, &hidden}) o->addComponent<Image>();
    a1.addComponent<engine::Text>();  // an image and a label on one object: listed once
    hidden.setActive(false);

    auto& ui = f.world->system<engine::UiSystem>();
    std::vector<GameObject*> order;
    ui.drawList(order);
    // The back canvas comes first with A, then A's child A1, then B; the front canvas follows with
    // C. A child is drawn after its parent and before the parent's next sibling.
    EXPECT_EQ(order, (std::vector<GameObject*>{&a, &a1, &b, &c}));

    a.setAsLastSibling();
    // The same vector is passed again, so drawList must replace its contents and not add to them.
    ui.drawList(order);
    // Moving A takes A1 along: the order is by tree, and only siblings change places.
    EXPECT_EQ(order, (std::vector<GameObject*>{&b, &a, &a1, &c}));
    b.setAsLastSibling();
    hidden.setAsFirstSibling();
    // An object that was hidden while it was moved must turn up at its new place, ahead of A.
    hidden.setActive(true);
    ui.drawList(order);
    EXPECT_EQ(order, (std::vector<GameObject*>{&hidden, &a, &a1, &b, &c}));
}

TEST(UiDrawOrder, EqualSortingOrdersDrawInHierarchyOrderNotCreationOrder) {
    mediatest::Fixture f;
    GameObject& holder = f.world->createObject("Holder");
    GameObject& late = f.canvas("Late");  // created first, but a root after "Holder"
    GameObject& inner = f.world->createObject("Inner", &holder);
    // A canvas below another object takes its place from that object's place in the tree.
    inner.addComponent<engine::Canvas>();
    GameObject& x = f.element(late, "X", {0, 0}, {10, 10});
    GameObject& y = f.element(inner, "Y", {0, 0}, {10, 10});
    x.addComponent<Image>();
    y.addComponent<Image>();
    std::vector<GameObject*> order;
    f.world->system<engine::UiSystem>().drawList(order);
    // The sorting orders tie, so the tree decides. "Holder" is the first root, and its canvas with
    // Y is drawn before "Late" with X, although "Late" got its canvas earlier.
    EXPECT_EQ(order, (std::vector<GameObject*>{&y, &x}));
    // Moving the root is enough to turn the order round; neither canvas is touched.
    holder.setAsLastSibling();
    f.world->system<engine::UiSystem>().drawList(order);
    EXPECT_EQ(order, (std::vector<GameObject*>{&x, &y}));
}

TEST(UiTap, CallsEveryBindingOnceAndTheGameStillSeesThePress) {
    ButtonScene s;
    Button& b = s.button(*s.root, "Button", {0, 0}, {200, 100});
    // Second of three bindings: Hit was added by the helper, then follow HitWith and Named. Each
    // raises hits by one, which gives the 3 below.
    b.onClick.push_back({s.receiver, "HitWith", engine::OpArg::of(2.5)});
    b.onClick.push_back({s.receiver, "Named", engine::OpArg::of(std::string("Shop"))});
    s.world->step();  // start
    s.tap(s.centre(b.gameObject()));
    EXPECT_EQ(s.counter->hits, 3);
    EXPECT_FLOAT_EQ(s.counter->lastNumber, 2.5f);
    EXPECT_EQ(s.counter->lastText, "Shop");
    // The button does not swallow the press. Code in update still sees it, once.
    EXPECT_EQ(s.counter->pressesSeen, 1);
    // Two frames without input, to show that a finished tap is not repeated.
    s.world->step();
    s.world->step();
    EXPECT_EQ(s.counter->hits, 3);
}

TEST(UiTap, PressAndReleaseWithinOneFrameIsATap) {
    ButtonScene s;
    Button& b = s.button(*s.root, "Button", {0, 0}, {200, 100});
    s.world->step();
    Vec2 p = s.centre(b.gameObject());
    // Both events arrive before a step, so one frame has to handle the press and the release.
    // Looking only at whether the pointer is down at the frame's end would miss the tap.
    s.world->input().pointerDown(p);
    s.world->input().pointerUp(p);
    s.world->step();
    EXPECT_EQ(s.counter->hits, 1);
    EXPECT_EQ(s.counter->pressesSeen, 1);
}

// A letterboxed window: taps are fed in window pixels; one on the button where the canvas shows
// it taps it, one on a bar taps nothing and is not even a press for the game.
TEST(UiTap, ALetterboxedWindowIsTappedWhereItsCanvasShows) {
    struct Case {
        // Both in window pixels, with y counted from the bottom, so (360, 202) in the tall window
        // lies in the lower bar.
        Vec2 window, tap;
        int hits, presses;
    };
    // The button: 200 x 100 canvas units at the canvas's centre.
    const Case cases[] = {
        {{1280, 720}, {640, 360}, 1, 1},
        {{2400, 1080}, {1200, 540}, 1, 1},
        {{720, 1280}, {360, 640}, 1, 1},   // canvas 720 x 405 from y = 437: its centre
        {{720, 1280}, {360, 202}, 0, 0},   // the canvas's centre as if it filled the window: the bottom bar
        {{720, 1280}, {360, 1250}, 0, 0},  // the top bar
        {{720, 1280}, {360, 700}, 0, 1},   // in the canvas, above the button
        {{1280, 800}, {640, 400}, 1, 1},   // 16:10: canvas 1280 x 720 from y = 40
        {{1280, 800}, {640, 20}, 0, 0},
    };
    // For the 720 x 1280 window the scale is 720 / 1280 = 0.5625. The canvas is 405 pixels high,
    // with a bar of about 437 below and above. The button's 100 units become about 56 pixels, from
    // 612 to 668, so a tap at y = 700 misses it but is still on the canvas and counts as a press.
    for (const Case& c : cases) {
        ButtonScene s;
        // Set before the first step, so the layout is made for this window from the start.
        s.world->input().setScreenSize(c.window);
        s.button(*s.root, "Button", {0, 0}, {200, 100});
        s.world->step();
        s.tap(c.tap);
        EXPECT_EQ(s.counter->hits, c.hits) << c.window.x << "x" << c.window.y << " at " << c.tap.x << ", " << c.tap.y;
        EXPECT_EQ(s.counter->pressesSeen, c.presses) << c.window.x << "x" << c.window.y << " at " << c.tap.x << ", " << c.tap.y;
    }
}

TEST(UiTap, TopmostEligibleButtonWins) {
    // Two buttons on the same spot: "Over" is drawn last, so it wins unless something makes it
    // ineligible, and then the one beneath gets the tap.
    struct Case {
        const char* name;
        // Changes one thing about the pair before the tap; the row without a change is the base
        // the others are compared with.
        std::function<void(GameObject& over, GameObject& under)> change;
        bool overWins;
    };
    const Case cases[] = {
        {"last drawn wins", [](GameObject&, GameObject&) {}, true},
        {"its group moved beneath", [](GameObject& over, GameObject&) { over.parent()->setAsFirstSibling(); }, false},
        {"under moved on top", [](GameObject&, GameObject& under) { under.setAsLastSibling(); }, false},
        {"hidden itself", [](GameObject& over, GameObject&) { over.setActive(false); }, false},
        {"parent hidden", [](GameObject& over, GameObject&) { over.parent()->setActive(false); }, false},
        {"image not a raycast target", [](GameObject& over, GameObject&) { over.getComponent<Image>()->raycastTarget = false; }, false},
        {"no image at all", [](GameObject& over, GameObject&) { over.getComponent<Image>()->enabled = false; over.getComponent<Image>()->raycastTarget = true; }, false},
        {"not interactable", [](GameObject& over, GameObject&) { over.getComponent<Button>()->interactable = false; }, false},
    };
    for (const Case& c : cases) {
        ButtonScene s;
        // The two buttons send different numbers, 1 from the lower and 2 from the upper, so
        // lastNumber tells which one was tapped.
        Button& under = s.button(*s.root, "Under", {0, 0}, {200, 100}, "HitWith", engine::OpArg::of(1));
        // Holds "Over" one level down, so that hiding or moving the parent can be tried. It has no
        // graphic and no button of its own and must not stop the tap.
        GameObject& group = s.element(*s.root, "Group", {0, 0}, {400, 400});
        Button& over = s.button(group, "Over", {0, 0}, {100, 100}, "HitWith", engine::OpArg::of(2));
        s.world->step();
        // Applied after the first step, so each change must work on a running scene. The row "no
        // image at all" switches the Image off; a button that never had an Image is the next test
        // and does take taps.
        c.change(over.gameObject(), under.gameObject());
        s.tap({640, 360});
        // Exactly one hit: a tap must not fall through to the second button as well.
        EXPECT_EQ(s.counter->hits, 1) << c.name;
        EXPECT_FLOAT_EQ(s.counter->lastNumber, c.overWins ? 2 : 1) << c.name;
    }
}

TEST(UiTap, AButtonWithNoImageTakesTapsAndAHiddenOneNever) {
    ButtonScene s;
    // Only a rect and a button are on this object, so the area that takes taps comes from the
    // rect.
    GameObject& o = s.element(*s.root, "Bare", {0, 0}, {100, 100});
    o.addComponent<Button>().onClick.push_back({s.receiver, "Hit", engine::OpArg::none()});
    s.world->step();
    EXPECT_EQ(s.world->system<engine::UiSystem>().buttonAt({640, 360}), o.getComponent<Button>());
    s.tap({640, 360});
    EXPECT_EQ(s.counter->hits, 1);
    s.root->setActive(false);
    // Asked without a step in between: hiding the canvas hides its button from the very next
    // query.
    EXPECT_EQ(s.world->system<engine::UiSystem>().buttonAt({640, 360}), nullptr);
    s.tap({640, 360});
    EXPECT_EQ(s.counter->hits, 1);
    EXPECT_EQ(s.counter->pressesSeen, 2);  // the game sees both presses
}

TEST(UiTap, PressAndReleaseOverDifferentPlacesDoNothing) {
    ButtonScene s;
    Button& left = s.button(*s.root, "Left", {-300, 0}, {100, 100});
    Button& right = s.button(*s.root, "Right", {300, 0}, {100, 100});
    s.world->step();
    auto& in = s.world->input();
    // Press on one button, release on the other.
    in.pointerDown(s.centre(left.gameObject()));
    s.world->step();
    // The pointer moves and is released in the same frame, so the release must be judged at its
    // new position and not where the press began.
    in.pointerMove(s.centre(right.gameObject()));
    in.pointerUp(s.centre(right.gameObject()));
    s.world->step();
    // Press on empty space, release on a button.
    in.pointerDown({640, 700});
    s.world->step();
    in.pointerUp(s.centre(left.gameObject()));
    s.world->step();
    // Press on a button that hides before the release.
    in.pointerDown(s.centre(right.gameObject()));
    s.world->step();
    // Hidden between press and release. The release is at the button's old place, and still
    // nothing may be called.
    right.gameObject().setActive(false);
    in.pointerUp(s.centre(right.gameObject()));
    s.world->step();
    EXPECT_EQ(s.counter->hits, 0);
    // One press for each of the three attempts: the game sees them although no button acted.
    EXPECT_EQ(s.counter->pressesSeen, 3);
    // Sliding off and back on before the release is still a tap, as on a phone.
    in.pointerDown(s.centre(left.gameObject()));
    s.world->step();
    // Leaving the button does not give up the press. What counts is where the pointer is on
    // release, compared with where it went down.
    in.pointerMove({640, 700});
    s.world->step();
    in.pointerMove(s.centre(left.gameObject()));
    in.pointerUp(s.centre(left.gameObject()));
    s.world->step();
    EXPECT_EQ(s.counter->hits, 1);
}

TEST(UiTap, ButtonDestroyedBeforeTheReleaseIsSkipped) {
    ButtonScene s;
    Button& b = s.button(*s.root, "B", {0, 0}, {100, 100});
    s.world->step();
    s.world->input().pointerDown({640, 360});
    s.world->step();
    s.world->destroy(b.gameObject());
    // Lets the destruction take effect while the pointer is still down. The interface must not
    // keep using the pressed button after this.
    s.world->step();
    s.world->input().pointerUp({640, 360});
    s.world->step();
    EXPECT_EQ(s.counter->hits, 0);
}

// --- bindings read from a scene -------------------------------------------------------------

std::string sceneWithBinding(const std::string& binding) {
    // Pastes one binding into the button's onClick list. The button is 200 x 80 around the
    // canvas's centre, so a tap at (640, 360) hits it, and its path in error messages is
    // Canvas/Play.
    return R"({"objects": [
      {"name": "Receiver", "components": [{"type": "MediaTapCounter"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Play", "rect": {"sizeDelta": [200, 80]},
         "components": [{"type": "Image", "sprite": ""}, {"type": "Button", "onClick": [)" +
           binding + R"(]}]}]}]})";
}

// A tap raises its control's interface cue ("Tap" unless the control names another, none when it
// names the empty cue); a press that comes up elsewhere raises none.
TEST(UiTap, RaisesTheControlsTapCue) {
    ButtonScene s;
    std::vector<std::string> cues;
    // The cue arrives as a view, which does not own its text, so it is copied into a string to be
    // compared later.
    s.world->system<engine::AudioSystem>().setInterfaceHandler([&](std::string_view cue) { cues.emplace_back(cue); });
    Button& plain = s.button(*s.root, "Plain", {-300, 0}, {150, 100});
    Button& silent = s.button(*s.root, "Silent", {0, 0}, {150, 100});
    silent.tapCue = "";
    Button& other = s.button(*s.root, "Other", {300, 0}, {150, 100});
    other.tapCue = "Locked";
    s.world->step();
    // Three full taps give "Tap", no cue and "Locked", in that order.
    for (Button* b : {&plain, &silent, &other}) s.tap(s.centre(b->gameObject()));
    // Pressed on one button and released on another: this adds neither a cue nor a hit, so the
    // totals below come from the three taps alone.
    s.world->input().pointerDown(s.centre(plain.gameObject()));
    s.world->step();
    s.world->input().pointerUp(s.centre(other.gameObject()));
    s.world->step();
    EXPECT_EQ(cues, (std::vector<std::string>{"Tap", "Locked"}));
    EXPECT_EQ(s.counter->hits, 3) << "a silent button still acts";
}

TEST(UiBindingLoad, ABindingFromASceneCallsItsOperation) {
    mediatest::Fixture f;
    f.assets.write("scenes/Menu.json", sceneWithBinding(R"({"target": "Receiver", "operation": "Named", "argument": "GameScene"})"));
    // The last log line goes into the failure text, but only if there is one, since back() on an
    // empty list is undefined.
    ASSERT_TRUE(f.world->loadSceneNow("Menu")) << (engine::Log::instance().lines().empty() ? "" : engine::Log::instance().lines().back().text);
    f.world->step();
    f.tap({640, 360});
    auto* counter = f.world->find("Receiver")->getComponent<MediaTapCounter>();
    EXPECT_EQ(counter->hits, 1);
    // The text from the scene's "argument" must reach the operation unchanged.
    EXPECT_EQ(counter->lastText, "GameScene");
}

TEST(UiBindingLoad, BadBindingsFailTheLoadNamingFileObjectAndField) {
    struct Case {
        const char* binding;
        const char* message;
    };
    // Wrong names, wrong argument types, a missing target and a field nobody knows. An operation
    // that wants a value is refused when the binding gives none, as the HitWith row shows.
    const Case cases[] = {
        {R"({"target": "Receiver", "operation": "Nope"})", "nothing on \"Receiver\" answers the operation \"Nope\""},
        {R"({"target": "Missing", "operation": "Hit"})", "no object at path \"Missing\""},
        {R"({"target": "Receiver", "operation": "Named", "argument": 3})", "takes a text argument"},
        {R"({"target": "Receiver", "operation": "HitWith"})", "takes a number argument"},
        {R"({"target": "Receiver", "operation": "Hit", "argument": [1]})", "expected null, a number or a text"},
        {R"({"operation": "Hit"})", "needs a target"},
        {R"({"target": "Receiver", "operation": "Hit", "extra": 1})", "unknown field"},
    };
    for (const Case& c : cases) {
        mediatest::Fixture f;
        f.assets.write("scenes/Menu.json", sceneWithBinding(c.binding));
        // A bad binding must fail the load itself and not wait for the first tap.
        EXPECT_FALSE(f.world->loadSceneNow("Menu")) << c.binding;
        const auto& lines = engine::Log::instance().lines();
        // Stops the test before back() is called on an empty list.
        ASSERT_FALSE(lines.empty()) << c.binding;
        const std::string& text = lines.back().text;
        EXPECT_NE(text.find("Menu.json"), std::string::npos) << text;
        EXPECT_NE(text.find("Canvas/Play"), std::string::npos) << text;
        // The index tells which entry of the list is wrong; with one binding that is 0.
        EXPECT_NE(text.find("onClick[0]"), std::string::npos) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << text;
    }
}

// A slider's value bindings share the button's target reader: the target is resolved and checked
// against the operation once the tree exists, and the value sent is a number.
TEST(UiBindingLoad, ValueBindingsAreCheckedLikeButtonBindings) {
    struct Case {
        const char* binding;
        const char* message;  // nullptr: the scene loads
    };
    // The first two rows differ only in the order of their fields: the target may come after the
    // operation, so the pair can be checked only once both are read. Named is refused because a
    // slider sends a number and Named takes a text.
    const Case cases[] = {
        {R"({"target": "Receiver", "operation": "HitWith"})", nullptr},
        {R"({"operation": "HitWith", "target": "Receiver"})", nullptr},
        {R"({"target": "Receiver", "operation": "Named"})", "takes a text argument"},
        {R"({"target": "Receiver", "operation": "Nope"})", "nothing on \"Receiver\" answers the operation \"Nope\""},
        {R"({"target": "Missing", "operation": "HitWith"})", "no object at path \"Missing\""},
        {R"({"target": null, "operation": "HitWith"})", "expected an object path"},
    };
    for (const Case& c : cases) {
        mediatest::Fixture f;
        f.assets.write("scenes/Menu.json", std::string(R"({"objects": [
          {"name": "Receiver", "components": [{"type": "MediaTapCounter"}]},
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Volume", "rect": {"sizeDelta": [200, 40]},
             "components": [{"type": "Slider", "onValueChanged": [)") + c.binding + R"(]}]}]}]})");
        const bool loaded = f.world->loadSceneNow("Menu");
        const auto& lines = engine::Log::instance().lines();
        // A copy, empty when nothing was logged, so it can be used both in the failure text of the
        // good rows and in the searches of the bad ones.
        const std::string last = lines.empty() ? "" : lines.back().text;
        if (!c.message) {
            EXPECT_TRUE(loaded) << c.binding << ": " << last;
            // A row that loads has no message to look for, and searching for a null text is
            // undefined.
            continue;
        }
        EXPECT_FALSE(loaded) << c.binding;
        // The slider's object is called Volume, so its path differs from the button's, while the
        // form of the message is the same.
        EXPECT_NE(last.find("Canvas/Volume"), std::string::npos) << last;
        EXPECT_NE(last.find("onValueChanged[0]"), std::string::npos) << last;
        EXPECT_NE(last.find(c.message), std::string::npos) << last;
    }
}

}  // namespace
