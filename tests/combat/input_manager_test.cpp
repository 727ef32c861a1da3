// The defence buttons: a press is a one-frame pulse of its flag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "combat/input_manager.h"
#include "platform/scene/describe.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace {

/// Records the three flags in its per-frame callback, and can press a button from there.
class ButtonProbe : public engine::Component {
public:
    std::vector<std::string> seen;  // one "LRB" mask per frame, '-' for a flag that is down
    std::string pressDuringUpdate;  // an operation to call in the next update, then forgotten
    void update() override {
        if (!pressDuringUpdate.empty()) {
            engine::callOperation(*InputManager::instance, pressDuringUpdate);
            pressDuringUpdate.clear();
        }
        if (!InputManager::instance) return;
        const InputManager& m = *InputManager::instance;
        seen.push_back(std::string() + (m.btnEvadeLeft ? 'L' : '-') + (m.btnEvadeRight ? 'R' : '-') +
                       (m.btnBlock ? 'B' : '-'));
    }
    static void describe(engine::TypeBuilder<ButtonProbe>&) {}
};
SD_REGISTER_COMPONENT(ButtonProbe);

class InputManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        world = std::make_unique<engine::World>();
        manager = &world->createObject("InputManager").addComponent<InputManager>();
        before = &world->createObject("Before").addComponent<ButtonProbe>();
        world->step();  // starts both
        ASSERT_EQ(InputManager::instance, manager);
        before->seen.clear();
    }
    void press(const char* operation) { ASSERT_TRUE(engine::callOperation(*manager, operation)); }

    std::unique_ptr<engine::World> world;
    InputManager* manager = nullptr;
    ButtonProbe* before = nullptr;
};

TEST_F(InputManagerTest, EachButtonRaisesItsOwnFlagForTheNextFrameOnly) {
    const std::pair<const char*, const char*> buttons[] = {
        {"EnterEvadeLeft", "L--"}, {"EnterEvadeRight", "-R-"}, {"EnterBlock", "--B"}};
    for (const auto& [operation, mask] : buttons) {
        SCOPED_TRACE(operation);
        before->seen.clear();
        press(operation);  // between two frames, as a tap in the event phase is
        world->step();
        world->step();
        world->step();
        EXPECT_EQ(before->seen, (std::vector<std::string>{mask, "---", "---"}));
    }
}

TEST_F(InputManagerTest, APressMadeDuringAFrameIsSeenByTheLaterCallbacksOfThatFrameAndTheNext) {
    auto* after = &world->createObject("After").addComponent<ButtonProbe>();
    world->step();
    before->seen.clear();
    after->seen.clear();
    before->pressDuringUpdate = "EnterBlock";
    world->step();
    world->step();
    world->step();
    EXPECT_EQ(before->seen, (std::vector<std::string>{"--B", "--B", "---"})) << "it pressed, then looked";
    EXPECT_EQ(after->seen, (std::vector<std::string>{"--B", "--B", "---"}));
}

TEST_F(InputManagerTest, TwoButtonsInOneFrameRaiseBothAndOverlappingPressesShareTheEarlierEnd) {
    press("EnterEvadeLeft");
    press("EnterBlock");
    world->step();
    world->step();
    EXPECT_EQ(before->seen, (std::vector<std::string>{"L-B", "---"}));

    // A second press of the same button while its first pulse is up ends with the first one.
    before->seen.clear();
    press("EnterBlock");
    before->pressDuringUpdate = "EnterBlock";
    world->step();
    world->step();
    EXPECT_EQ(before->seen, (std::vector<std::string>{"--B", "---"}));
}

TEST_F(InputManagerTest, TheInstanceIsClearedWhenTheManagerGoes) {
    world->destroy(manager->gameObject());
    world->step();
    EXPECT_EQ(InputManager::instance, nullptr);
}

}  // namespace
