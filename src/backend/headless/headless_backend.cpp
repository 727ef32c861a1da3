/*
 * Runs a world without a window: attach() sets its frame rate and screen size, and each frame()
 * makes one step.
 */
#include "backend/headless/headless_backend.h"

namespace headless {

std::unique_ptr<engine::Application> HeadlessBackend::createApplication() {
    return std::make_unique<HeadlessApplication>();
}

void HeadlessBackend::attach(engine::World& world) {
    world.setFps(options_.fps);
    world.input().setScreenSize({kScreenWidth, kScreenHeight});
}

bool HeadlessBackend::frame(engine::World& world) {
    world.step();
    return true;
}

}  // namespace headless
