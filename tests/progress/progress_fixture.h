#pragma once
// A temporary assets folder with a small item catalogue, and a World on it with an in-memory
// store. The catalogue is reloaded for every test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "support/temp_dir.h"
#include "platform/scene/world.h"
#include "progress/equipment_data.h"

namespace progresstest {

// H0001 hp 10; UB0001 hp 20 def 3; LB0001 hp 15 def 2; 1H0001 atk 7; 2H0001 atk 12 hp 5;
// SH0001 block 4; UB0002 hp 40 def 4 price 100.
inline const char* kCatalogue = R"({
  "selectList": 0,
  "itemID":        ["H0001", "UB0001", "LB0001", "1H0001", "2H0001", "SH0001", "UB0002"],
  "itemName":      ["Cap", "Tunic", "Trousers", "Short Sword", "Great Sword", "Buckler", "Chain Shirt"],
  "hp":            [10, 20, 15, 0, 5, 0, 40],
  "attack":        [0, 0, 0, 7, 12, 0, 0],
  "defense":       [0, 3, 2, 0, 0, 0, 4],
  "block":         [0, 0, 0, 0, 0, 4, 0],
  "typeEquipment": [5, 3, 4, 0, 1, 2, 3],
  "price":         [0, 0, 0, 0, 300, 60, 100]
})";

using TempDir = testsupport::TempDir;

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.write("Resources/EquipmentDataSetting.json", kCatalogue);
        makeWorld();
    }
    void makeWorld() {
        world.reset();
        engine::Log::instance().clear();
        engine::WorldConfig cfg;
        cfg.assetsDir = assets.path();
        world = std::make_unique<engine::World>(std::move(cfg));
    }
    /// Builds one object (with its children) from JSON into the world, as a scene load does.
    engine::GameObject& build(const std::string& json) {
        return *world->instantiateJson(engine::Json::parse(json), "test object", nullptr);
    }
    static bool logged(const std::string& part) { return engine::Log::instance().contains(part); }
    static bool loggedError(const std::string& part) {
        for (const auto& l : engine::Log::instance().lines())
            if (l.level == engine::LogLevel::Error && l.text.find(part) != std::string::npos) return true;
        return false;
    }

    TempDir assets;
    std::unique_ptr<engine::World> world;
};

}  // namespace progresstest
