#pragma once
// A component for the fixture scenes of the app tests: it counts frames, follows the pointer,
// answers button operations, and reads and writes the saved settings store.
#include <string>
#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/scene/registry.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"

namespace apptest {

enum class ProbeMode { Idle, Busy };

}  // namespace apptest
SD_ENUM_NAMES(apptest::ProbeMode, "Idle", "Busy");

namespace apptest {

class ScenarioProbe : public engine::Component {
public:
    engine::Ref<engine::Text> display;
    ProbeMode mode = ProbeMode::Idle;
    float speed = 0;
    int quitAfterFrames = 0;  // 0: never
    int clicks = 0;
    int updates = 0;
    bool held = false;
    /// Pointer position in every frame the pointer was held, since the last probe started.
    static std::vector<engine::Vec2> heldPositions;

    void start() override {
        heldPositions.clear();
        engine::log("probe started with money " + std::to_string(world().store().getInt("MyMoney")));
    }
    void update() override {
        ++updates;
        const auto& in = world().input();
        held = in.pointerHeld();
        if (held) heldPositions.push_back(in.pointerPosition());
        if (in.keyHeld("escape")) world().application().quit();
        if (updates == 30) engine::log("probe reached 30 frames");
        if (quitAfterFrames > 0 && updates == quitAfterFrames) world().application().quit();
    }
    void ButtonAdd() {
        ++clicks;
        mode = ProbeMode::Busy;
        if (display) display->text = std::to_string(clicks);
        world().store().setInt("Clicks", clicks);
        engine::log("ButtonAdd " + std::to_string(clicks));
    }
    void ButtonNext() { world().loadScene("Second"); }

    static void describe(engine::TypeBuilder<ScenarioProbe>& t) {
        t.field("display", &ScenarioProbe::display)
            .field("mode", &ScenarioProbe::mode)
            .field("speed", &ScenarioProbe::speed)
            .field("quitAfterFrames", &ScenarioProbe::quitAfterFrames)
            .state("clicks", &ScenarioProbe::clicks)
            .state("updates", &ScenarioProbe::updates)
            .state("held", &ScenarioProbe::held)
            .op("ButtonAdd", &ScenarioProbe::ButtonAdd)
            .op("ButtonNext", &ScenarioProbe::ButtonNext);
    }
};

/// The fixture assets of the app tests.
inline std::string fixtureAssets() { return std::string(SD_TEST_DATA_DIR) + "/fixtures"; }

}  // namespace apptest
