#pragma once
// A small World on a temporary assets folder, with helpers for UI trees, for the media tests.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/base/log.h"
#include "support/temp_dir.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"

namespace mediatest {

using TempAssets = testsupport::TempDir;

struct Fixture {
    TempAssets assets;
    std::unique_ptr<engine::World> world;

    Fixture() {
        engine::Log::instance().clear();
        engine::WorldConfig cfg;
        cfg.assetsDir = assets.path();
        world = std::make_unique<engine::World>(std::move(cfg));
        world->input().setScreenSize({1280, 720});
    }

    engine::GameObject& canvas(const std::string& name = "Canvas", int sortingOrder = 0) {
        engine::GameObject& o = world->createObject(name);
        auto& c = o.addComponent<engine::Canvas>();
        c.sortingOrder = sortingOrder;
        return o;
    }

    /// A UI element under `parent` with point anchors at the centre of the parent.
    engine::GameObject& element(engine::GameObject& parent, const std::string& name, engine::Vec2 position,
                                engine::Vec2 size) {
        engine::GameObject& o = world->createObject(name, &parent);
        engine::RectTransform& r = o.rect();
        r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
        r.anchoredPosition = {position.x, position.y, 0};
        r.sizeDelta = size;
        return o;
    }

    /// Centre of an object's screen rect, where a finger would tap it.
    engine::Vec2 centre(const engine::GameObject& o) const {
        engine::ScreenRect r = world->system<engine::UiSystem>().screenRect(o);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }

    /// Press at `p` and release there one frame later, as a finger would.
    void tap(engine::Vec2 p) {
        world->input().pointerDown(p);
        world->step();
        world->input().pointerUp(p);
        world->step();
    }
};

}  // namespace mediatest
