// Bad input to the headless runner: saved texts that are not UTF-8 (a save file edited by hand, or
// written by another build) are printed and compared like any other text, without stopping the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/game.h"

namespace fs = std::filesystem;

namespace {

std::string assetsDir() {
    const char* dir = std::getenv("SD_ASSETS_DIR");
    return dir && *dir ? dir : SD_SOURCE_DIR "/assets";
}

TEST(BadInput, ScenarioPrintsAndComparesSavedTextsThatAreNotUtf8) {
    const fs::path dir = fs::temp_directory_path() / ("sd-bad-input-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string script = (dir / "latin1.scenario").string();
    // "café" in Latin-1: the é is the lone byte 0xE9.
    std::ofstream(script, std::ios::binary) << "save text CurrentStageName \"caf\xe9\"\n"
                                               "print save\n"
                                               "expect save CurrentStageName \"caf\xe9\"\n"
                                               "expect save CurrentStageName \"cafe\"\n";
    std::ostringstream out, err;
    const int code = app::runGame({"--headless", "--quiet", "--script", script, "--save", (dir / "save.db").string(), "--fresh-save",
                                   "--assets", assetsDir()},
                                  out, err, nullptr);
    EXPECT_EQ(code, 1) << "only the last expect fails\n" << err.str();
    EXPECT_NE(out.str().find("\"CurrentStageName\":"), std::string::npos) << out.str();
    EXPECT_NE(err.str().find(":4:"), std::string::npos) << "the failure names line 4: " << err.str();
    EXPECT_EQ(err.str().find(":3:"), std::string::npos) << err.str();
    EXPECT_EQ(err.str().find("sword-duel:"), std::string::npos) << "the run stopped on an exception: " << err.str();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
