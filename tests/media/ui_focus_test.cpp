// The focus of keys and gamepads: the ring's start, moves by direction and by Tab, working the
// focused control, a control's own keys, and what covers or hides controls.
#include <gtest/gtest.h>

#include <string>

#include "media_fixture.h"
#include "platform/scene/describe.h"

using engine::GameObject;
using engine::Vec2;

// Counts which of its operations the buttons call.
class FocusReceiver : public engine::Component {
public:
    // One letter per call, in order, so a single comparison shows how often and in which order the
    // buttons acted.
    std::string calls;
    // Starts at a value the slider does not send here, so a binding that was not called can be
    // told from one that sent 0.
    float volume = -1;
    void A() { calls += "A"; }
    void B() { calls += "B"; }
    void C() { calls += "C"; }
    void Volume(float v) { volume = v; }
    // Bindings find an operation by these names, not by the C++ method, so the texts must match
    // what the scenes and the button helper use.
    static void describe(engine::TypeBuilder<FocusReceiver>& t) {
        t.op("A", &FocusReceiver::A).op("B", &FocusReceiver::B).op("C", &FocusReceiver::C).op("Volume", &FocusReceiver::Volume);
    }
};
SD_REGISTER_COMPONENT(FocusReceiver);

namespace {

// Three buttons in an L (positions from the screen's centre):  A (-300, 100)   B (0, 100)
//                                                                             C (0, -200)
struct FocusScene : mediatest::Fixture {
    GameObject* root = nullptr;
    FocusReceiver* receiver = nullptr;
    engine::Button *a = nullptr, *b = nullptr, *c = nullptr;

    FocusScene() {
        root = &canvas("Canvas");
        // Must exist before the buttons, because each of them stores the receiver's object in its
        // binding.
        receiver = &world->createObject("Receiver").addComponent<FocusReceiver>();
        // A, B, C is also the drawing order, and Tab follows it; creating them in another order
        // would change the steps expected below.
        a = &button(*root, "A", {-300, 100});
        b = &button(*root, "B", {0, 100});
        c = &button(*root, "C", {0, -200});
    }
    // The name serves twice: it names the object and the operation the button calls. A button made
    // here must therefore be called A, B or C for its binding to find something.
    engine::Button& button(GameObject& parent, const std::string& name, Vec2 at, Vec2 size = {160, 80}) {
        GameObject& o = element(parent, name, at, size);
        o.addComponent<engine::Image>();
        auto& btn = o.addComponent<engine::Button>();
        btn.onClick.push_back({&receiver->gameObject(), name, {}});
        return btn;
    }
    engine::UiSystem& ui() { return world->system<engine::UiSystem>(); }
    /// Presses and releases a key over two frames.
    void key(const char* name) {
        // The press and the release each get a step of their own, so the press is handled in the
        // first and the key is up again before the next call.
        world->input().keyDown(name);
        world->step();
        world->input().keyUp(name);
        world->step();
    }
    // Gives the object's name, or "none" while no ring is shown, which lets the checks compare
    // plain texts.
    std::string focused() {
        const engine::Selectable* f = ui().focusedControl();
        return f ? f->gameObject().name() : "none";
    }
};

TEST(UiFocus, TheFirstKeyShowsTheRingNearestTheCentreAndTheNextOnesMoveIt) {
    FocusScene s;
    s.world->step();
    EXPECT_EQ(s.focused(), "none") << "no ring before a key";
    s.key("return");
    // B is 100 from the centre, C is 200 and A about 316, so the ring starts at B.
    EXPECT_EQ(s.focused(), "B");
    EXPECT_EQ(s.receiver->calls, "") << "the first key only shows the ring";
    struct Step {
        const char* key;
        const char* then;
    };
    // Each row depends on where the one before it left the focus. Up from C reaches B, straight
    // above it, and not A, which is as high but 300 to the left. The list ends on B, which the
    // presses after it rely on.
    const Step steps[] = {
        {"left", "A"}, {"left", "A"},   // nothing further left: it stays
        {"right", "B"}, {"down", "C"},  // C lies below B
        {"up", "B"},   {"tab", "C"},    // Tab: the next in drawing order, round to the first
        {"tab", "A"},  {"pad:dpright", "B"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.key);
        // A leading "pad:" sends the step to the gamepad, and substr(4) cuts those four characters
        // off: "pad:dpright" becomes "dpright".
        if (std::string(st.key).rfind("pad:", 0) == 0) {
            s.world->input().padDown(std::string(st.key).substr(4));
            s.world->step();
            s.world->input().padUp(std::string(st.key).substr(4));
            s.world->step();
        } else {
            s.key(st.key);
        }
        EXPECT_EQ(s.focused(), st.then);
    }
    s.key("space");
    s.world->input().padDown("a");
    s.world->step();
    EXPECT_EQ(s.receiver->calls, "BB") << "Space and the pad's A work the focused control";
    // Shift+Tab goes back.
    s.world->input().keyDown("left shift");
    s.key("tab");
    EXPECT_EQ(s.focused(), "A");
}

TEST(UiFocus, APointerPressHidesTheRingAndAKeyBringsItBack) {
    FocusScene s;
    s.key("down");
    ASSERT_EQ(s.focused(), "B");
    // The tap acts on A as any tap does, but the focus does not move there: the next key shows the
    // ring on B.
    s.tap(s.centre(s.a->gameObject()));
    EXPECT_EQ(s.focused(), "none");
    EXPECT_EQ(s.receiver->calls, "A");
    s.key("return");
    EXPECT_EQ(s.focused(), "B") << "shown again, and nothing pressed";
    // Still a single call. The key that brings the ring back must not also press the control under
    // it.
    EXPECT_EQ(s.receiver->calls, "A");
}

TEST(UiFocus, CoveredHiddenAndUnboundControlsAreSkipped) {
    FocusScene s;
    s.key("return");
    ASSERT_EQ(s.focused(), "B");
    // A panel over the screen: its backdrop (a button without bindings) takes taps and no focus.
    GameObject& panel = s.canvas("Panel", 5);
    // As large as the 1280 x 720 canvas, so it lies over A, B and C alike.
    GameObject& backdrop = s.element(panel, "Backdrop", {0, 0}, {1280, 720});
    backdrop.addComponent<engine::Image>();
    backdrop.addComponent<engine::Button>();
    // A child of the backdrop is drawn after it and so is not covered by it. It is named C so that
    // its click calls the receiver's C.
    s.button(backdrop, "C", {300, -200});
    // The ring moves by itself in this step: no key is pressed between covering B and the check.
    s.world->step();
    EXPECT_EQ(s.focused(), "C") << "the ring leaves what the panel covers";
    s.key("up");
    s.key("tab");
    // Neither a direction nor Tab may reach the buttons beneath or the backdrop, which has no
    // binding.
    EXPECT_EQ(s.focused(), "C") << "the panel's control is the only one";
    s.key("return");
    EXPECT_EQ(s.receiver->calls, "C");
    // With the panel hidden the first canvas can be focused again. Which control gets the ring is
    // left open; it only must be one.
    panel.setActive(false);
    s.world->step();
    s.key("left");
    EXPECT_NE(s.focused(), "none");
    // Takes out B by hiding it and A by disabling it, two separate reasons to be skipped, which
    // leaves only C for Tab.
    s.b->gameObject().setActive(false);
    s.a->interactable = false;
    s.world->step();
    s.key("tab");
    EXPECT_EQ(s.focused(), "C") << "hidden and disabled controls take no focus";
}

TEST(UiFocus, AControlsOwnKeysWorkItWhereverTheFocusIs) {
    FocusScene s;
    // A plain name is a key, and one with "pad:" is a gamepad button. The key is pressed below as
    // "K", so upper and lower case must count as the same.
    s.c->keys = {"k", "pad:x"};
    s.key("K");
    s.world->input().padDown("x");
    s.world->step();
    // One call from the key and one from the pad, though nothing was focused before.
    EXPECT_EQ(s.receiver->calls, "CC");
    EXPECT_EQ(s.focused(), "none") << "a shortcut shows no ring";
    // Covered, it cannot be tapped, so its keys do nothing either.
    GameObject& panel = s.canvas("Panel", 5);
    GameObject& backdrop = s.element(panel, "Backdrop", {0, 0}, {1280, 720});
    backdrop.addComponent<engine::Image>();
    backdrop.addComponent<engine::Button>();
    // The panel is already there when this press is handled. The pad's x is also still down from
    // before, and holding it must not call C again.
    s.key("k");
    EXPECT_EQ(s.receiver->calls, "CC");
}

TEST(UiFocus, ToggleFlipsAndSliderStepsATenthWithLeftAndRight) {
    FocusScene s;
    // With the three buttons hidden, the toggle and the slider are the only controls the ring can
    // reach.
    for (auto* btn : {s.a, s.b, s.c}) btn->gameObject().setActive(false);
    GameObject& t = s.element(*s.root, "Toggle", {0, 150}, {100, 60});
    t.addComponent<engine::Image>();
    auto& toggle = t.addComponent<engine::Toggle>();
    // Placed at the centre so that the first key puts the ring here; the toggle lies 150 above and
    // is reached with up.
    GameObject& sl = s.element(*s.root, "Slider", {0, 0}, {400, 40});
    sl.addComponent<engine::Image>();
    auto& slider = sl.addComponent<engine::Slider>();
    slider.maxValue = 100;
    slider.wholeNumbers = true;
    // A tenth of the range is 10, so one step right would give 105 and must stop at 100. Two steps
    // left then give 90 and 80.
    slider.value = 95;
    // No argument is given in the binding: the slider sends its new value, which Volume stores.
    slider.onValueChanged.push_back({&s.receiver->gameObject(), "Volume"});
    s.key("return");
    ASSERT_EQ(s.focused(), "Slider");
    s.key("right");
    EXPECT_EQ(slider.value, 100) << "clamped at the end";
    EXPECT_EQ(s.receiver->volume, 100);
    s.key("left");
    s.key("left");
    EXPECT_EQ(slider.value, 80);
    EXPECT_EQ(s.focused(), "Slider") << "left and right step a slider instead of moving";
    s.key("up");
    ASSERT_EQ(s.focused(), "Toggle");
    s.key("return");
    // A single press turned it on. Flipping on the release as well would have turned it off again.
    EXPECT_TRUE(toggle.isOn);
}

}  // namespace
