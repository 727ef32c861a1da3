#pragma once
// The headless backend: no window, no sound device, no drawing. Frames advance with the fixed
// step as fast as the machine allows; input comes only from what the caller feeds (scenario
// scripts, tests, bots); addresses to open are recorded by the Application and never opened.
#include <memory>

#include "platform/scene/backend.h"

namespace headless {

/// Opens nothing: Application::openUrl records every accepted address (openedUrls()).
class HeadlessApplication : public engine::Application {};

class HeadlessBackend : public engine::Backend {
public:
    /// The screen size that input positions and UI layout use.
    static constexpr float kScreenWidth = 1280, kScreenHeight = 720;

    explicit HeadlessBackend(engine::BackendOptions options = {}) : options_(options) {}
    std::unique_ptr<engine::Application> createApplication() override;
    void attach(engine::World& world) override;
    bool frame(engine::World& world) override;
    void detach(engine::World&) override {}
    const char* name() const override { return "headless"; }

private:
    engine::BackendOptions options_;
};

}  // namespace headless
