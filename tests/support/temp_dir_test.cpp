// The test folders' temporary folder: a folder that an earlier run left behind (a run killed
// before its clean-up, whose process id this run has again) is never taken over, so a copy of the
// assets lands whole and a fixture starts empty; the folder goes when the fixture ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/shipped.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

TEST(TempDir, StartsEmptyBesideFoldersAKilledRunLeftBehindAndGoesWhenItEnds) {
    // Folders named as an earlier process with this id named its folders, each holding a file.
    std::vector<fs::path> leftovers;
    for (int n = 0; n < 4; ++n) {
        const fs::path p = fs::temp_directory_path() / ("sd-test-" + std::to_string(::getpid()) + "-" + std::to_string(n));
        fs::create_directories(p / "Resources");
        std::ofstream(p / "Resources" / "EquipmentDataSetting.json") << "{}";
        leftovers.push_back(p);
    }
    std::string emptyPath, copyPath;
    {
        testsupport::TempDir empty;
        testsupport::TempDir copy("test", /*copyShippedAssets=*/true);
        emptyPath = empty.path();
        copyPath = copy.path();
        EXPECT_TRUE(fs::is_empty(empty.path()));
        EXPECT_NE(emptyPath, copyPath);
        std::ifstream shipped(testsupport::shippedAssets() + "/Resources/EquipmentDataSetting.json", std::ios::binary);
        const std::string expected((std::istreambuf_iterator<char>(shipped)), std::istreambuf_iterator<char>());
        EXPECT_EQ(copy.read("Resources/EquipmentDataSetting.json"), expected);
    }
    EXPECT_FALSE(fs::exists(emptyPath));
    EXPECT_FALSE(fs::exists(copyPath));
    for (const fs::path& p : leftovers) {
        EXPECT_EQ(std::ifstream(p / "Resources" / "EquipmentDataSetting.json").get(), '{') << "another run's folder is left as it was";
        fs::remove_all(p);
    }
}

}  // namespace
