// Saved values survive a second process run of the game on the same save file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/store/settings_store.h"

namespace fs = std::filesystem;

namespace {

// The sword-duel program next to the test binaries (build/tests/test_store -> build/sword-duel).
std::string gameBinary() {
    // The link is resolved to the running test binary; the first parent_path drops the file name,
    // the second the tests folder.
    return (fs::canonical("/proc/self/exe").parent_path().parent_path() / "sword-duel").string();
}

// The arguments pass through a shell, so callers must put quotes round any path in them. The
// game's output is discarded; its log file and exit code are what remain to check.
int runGame(const std::string& args) {
    std::string cmd = "'" + gameBinary() + "' " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    // -1 stands for a shell that could not be started or did not exit normally, so it matches
    // neither of the codes 0 and 1 expected below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The temporary stream closes at the end of the statement, so the file is complete before the game
// is started.
void writeText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(SecondRun, ValuesSurviveASecondRunOfTheGame) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "it starts the game as a second process; the browser build under node cannot";
#endif
    ASSERT_TRUE(fs::exists(gameBinary())) << gameBinary();
    // The process id keeps test runs at the same time apart; a folder left by an earlier process
    // with the same id is cleared first.
    const fs::path dir = fs::temp_directory_path() / ("sd-second-run-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string save = (dir / "profile/save.db").string();
    const std::string assets = std::string(SD_TEST_DATA_DIR) + "/fixtures";
    const std::string writeScript = (dir / "write.scenario").string();
    const std::string readScript = (dir / "read.scenario").string();
    writeText(writeScript, "save int MyMoney 321\nsave text Inventory \"H0001,UB0001\"\nframes 2\n");
    // The values are checked before and after a frame, so a start-up step that reset them would be
    // noticed.
    writeText(readScript,
               "expect save MyMoney 321\nexpect save Inventory \"H0001,UB0001\"\nframes 1\n"
               "expect save MyMoney 321\n");
    const std::string common = "--headless --quiet --assets '" + assets + "' --scene Empty --save '" + save + "'";
    ASSERT_EQ(runGame(common + " --script '" + writeScript + "'"), 0);
    EXPECT_EQ(runGame(common + " --script '" + readScript + "'"), 0);
    EXPECT_TRUE(fs::exists(dir / "profile/sword-duel.log"));

    // --fresh-save moves the save aside, so the same check now fails.
    EXPECT_EQ(runGame(common + " --fresh-save --script '" + readScript + "'"), 1);
    // The .bak file must hold the old values, which shows that the save was moved and not deleted.
    auto kept = engine::SettingsStore::open(save + ".bak");
    EXPECT_EQ(kept->getInt("MyMoney"), 321);
    // Closes the database before its folder is removed.
    kept.reset();
    fs::remove_all(dir);
}

}  // namespace
