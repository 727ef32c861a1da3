// --record: a played run becomes a scenario script, and the script replays the run exactly: the
// same log, line for line, and the same save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/recorder.h"
#include "app/scenario.h"
#include "backend/headless/headless_backend.h"
#include "platform/base/log.h"
#include "platform/base/read_file.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"
#include "support/temp_dir.h"

namespace {

using testsupport::TempDir;

// A recording or log that was not written reads as an empty string, so the searches in its text
// fail instead of this function.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The log file's lines without their time stamps ("YYYY-MM-DD HH:MM:SS ").
std::vector<std::string> logLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    // The stamp is 10 characters of date, a space, 8 of time and a space: 20 in all. It is cut
    // because the played run and the replay happen at different times. A line of 20 characters or
    // fewer is kept whole.
    for (std::string line; std::getline(in, line);) lines.push_back(line.size() > 20 ? line.substr(20) : line);
    return lines;
}

std::vector<std::string> saved(const std::string& path) {
    std::vector<std::string> out;
    auto store = engine::SettingsStore::open(path);
    // Text values get quotes so that a type change shows up: the text 5 becomes K="5" and the
    // number 5 becomes K=5.
    for (const auto& e : store->all()) out.push_back(e.key + "=" + (e.isText ? "\"" + e.textValue + "\"" : std::to_string(e.intValue)));
    return out;
}

// Standard output is dropped; err is overwritten on each call, so it holds the messages of the
// latest run only.
int run(std::vector<std::string> args, std::string& err) {
    std::ostringstream out, errors;
    const int code = app::runGame(args, out, errors, nullptr);
    err = errors.str();
    return code;
}

struct RecordCase {
    const char* what;
    std::vector<std::string> flags;                      // of the recorded run
    std::vector<std::pair<std::string, int>> startSave;  // written before the recorded run
};

TEST(RecordedRun, ABotRunReplaysToTheSameLogAndSave) {
    const std::vector<RecordCase> cases = {
        {"a first game", {"--seed", "7", "--fresh-save"}, {}},
        // The save the run starts from is part of the recording: the replay starts fresh.
        {"a saved game at 30 fps", {"--seed", "18446744073709551615", "--fps", "30"}, {{"MyMoney", 4321}}},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("record");
        const std::string recording = dir.file("run.scenario");
        // Separate folders give each run its own save and its own sword-duel.log, so the two can
        // be compared afterwards.
        const std::string played = dir.file("played/save.db"), replayed = dir.file("replayed/save.db");
        if (!c.startSave.empty()) {
            // The store goes out of scope with this block, before the recorded run opens the same
            // file.
            auto store = engine::SettingsStore::open(played);
            for (const auto& [key, value] : c.startSave) store->setInt(key, value);
        }
        std::vector<std::string> args = {"--headless", "--quiet", "--autoplay", "--seconds", "40",
                                         "--save", played, "--record", recording};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        std::string err;
        ASSERT_EQ(run(args, err), 0) << err;

        const std::string script = readFile(recording);
        EXPECT_NE(script.find("\npress "), std::string::npos) << "the bot played: the recording holds its input";
        // No --scene was passed, so the first scene in the recording is the program's default,
        // written out by name so that the replay does not depend on it.
        EXPECT_NE(script.find("\nstart Title\n"), std::string::npos) << script.substr(0, 300);
        for (const auto& [key, value] : c.startSave)
            EXPECT_NE(script.find("save int " + key + " " + std::to_string(value) + "\n"), std::string::npos);

        // The replay gets no --seed, --fps or --autoplay: these have to come from the recording,
        // as must the starting money, since --fresh-save and a new folder give it nothing to start
        // from.
        ASSERT_EQ(run({"--headless", "--quiet", "--script", recording, "--save", replayed, "--fresh-save"}, err), 0) << err;
        EXPECT_EQ(logLines(dir.file("replayed/sword-duel.log")), logLines(dir.file("played/sword-duel.log")));
        EXPECT_EQ(saved(replayed), saved(played));
        // Without this, two runs that saved nothing would also compare as equal.
        EXPECT_GT(saved(played).size(), c.startSave.size()) << "the run saved something of its own";
    }
}

// A player on a gamepad: the device that the game's window would be, fed a fixed round of
// buttons and stick flicks, one every 1.5 s.
class GamepadPlayer final : public engine::Backend {
public:
    std::unique_ptr<engine::Application> createApplication() override { return inner_.createApplication(); }
    void attach(engine::World& world) override { inner_.attach(world); }
    void detach(engine::World& world) override { inner_.detach(world); }
    const char* name() const override { return "gamepad"; }
    bool frame(engine::World& world) override {
        struct Act {
            const char* button;  // or null: a flick of the stick
            engine::Vec2 stick;
        };
        // Through the menus to the first stage (Play, Play, NORMAL on the difficulty offer, up and
        // left to Stage 1, A), then a round of flicks, blocks, dodges and a pause and resume.
        static const Act round[] = {{"a", {}},          {"a", {}},         {"a", {}},          {"a", {}},
                                    {"a", {}},
                                    {"dpup", {}},       {"dpleft", {}},    {"a", {}},          {nullptr, {1, 0}},
                                    {nullptr, {0.37f, -0.93f}}, {"x", {}}, {"leftshoulder", {}}, {nullptr, {-0.71f, 0.71f}},
                                    {"start", {}},      {"start", {}}};
        constexpr size_t kMenus = 8, kBattle = std::size(round) - kMenus;
        const auto slot = static_cast<size_t>(frame_ / 90);
        const Act& act = round[slot < kMenus ? slot : kMenus + (slot - kMenus) % kBattle];
        engine::Input& in = world.input();
        if (frame_ % 90 == 0) {
            if (act.button) in.padDown(act.button);
            else in.stickMove(act.stick);
        } else if (frame_ % 90 == 2) {
            if (act.button) in.padUp(act.button);
            else in.stickMove({0, 0});
        }
        ++frame_;
        return inner_.frame(world);
    }

private:
    headless::HeadlessBackend inner_;
    int64_t frame_ = 0;
};

std::unique_ptr<engine::Backend> gamepadPlayer(const engine::BackendOptions&, std::string&) {
    return std::make_unique<GamepadPlayer>();
}

TEST(RecordedRun, AGamepadRunReplaysToTheSameLogAndSave) {
    TempDir dir("record-pad");
    const std::string recording = dir.file("run.scenario");
    const std::string played = dir.file("played/save.db"), replayed = dir.file("replayed/save.db");
    std::ostringstream out, errors;
    ASSERT_EQ(app::runGame({"--quiet", "--seed", "5", "--seconds", "60", "--save", played, "--fresh-save", "--record", recording},
                           out, errors, gamepadPlayer),
              0)
        << errors.str();
    const std::string script = readFile(recording);
    for (const char* line : {"\npad a down\n", "\npad a up\n", "\nstick 0.37 -0.93\n", "\nstick 0 0\n", "\npad start down\n"})
        EXPECT_NE(script.find(line), std::string::npos) << line;
    EXPECT_EQ(script.find("\npress "), std::string::npos) << "no pointer event";
    std::string err;
    ASSERT_EQ(run({"--headless", "--quiet", "--script", recording, "--save", replayed, "--fresh-save"}, err), 0) << err;
    const auto playedLog = logLines(dir.file("played/sword-duel.log"));
    EXPECT_EQ(logLines(dir.file("replayed/sword-duel.log")), playedLog);
    EXPECT_EQ(saved(replayed), saved(played));
    std::string all;
    for (const std::string& l : saved(played)) all += l + "\n";
    EXPECT_NE(all.find("CurrentStageName=\"Stage1\""), std::string::npos) << "the pad went into a battle:\n" << all;
}

TEST(RecordedRun, RecordingNeedsAPlayedRunAndAWritableFile) {
    TempDir dir("record");
    std::string err;
    // a.scenario is never created, yet the message is about --record: the two options conflict
    // whatever the script holds, and that is a command line error with code 2.
    EXPECT_EQ(run({"--headless", "--script", dir.file("a.scenario"), "--record", dir.file("b.scenario")}, err), 2);
    EXPECT_NE(err.find("--record records a played run"), std::string::npos) << err;
    // The options are valid here and only the file cannot be created, because its folder is
    // missing and is not made for it. That is a failed run, code 1.
    EXPECT_EQ(run({"--headless", "--quiet", "--seconds", "1", "--save", dir.file("s.db"), "--record",
                   dir.file("no/such/folder/run.scenario")},
                  err),
              1);
    EXPECT_NE(err.find("cannot write the recording"), std::string::npos) << err;
}

// A recording is truncated and written from its first line: never onto the save or one of its
// own files, never through a link; the file stays as it was and the run ends with one line.
TEST(RecordedRun, TheSaveAndItsFilesAndLinksAreNeverRecordedOnto) {
    TempDir dir("record");
    const std::string save = dir.file("save.db");
    engine::SettingsStore::open(save)->setInt("MyMoney", 77);
    std::ofstream(dir.file("elsewhere.txt")) << "kept";
    std::filesystem::create_symlink(dir.file("elsewhere.txt"), dir.file("link.scenario"));
    struct Case {
        std::string path, says;
    };
    const Case cases[] = {
        {save, "would overwrite the save's file"},
        {dir.file("./save.db"), "would overwrite the save's file"},
        {save + "-wal", "would overwrite the save's file"},
        {save + ".lock", "would overwrite the save's file"},
        {save + ".moving", "would overwrite the save's file"},
        {dir.file("link.scenario"), "is a symbolic link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const bool existed = std::filesystem::exists(std::filesystem::symlink_status(c.path));
        const std::string before = readFile(c.path);
        std::string err;
        EXPECT_EQ(run({"--headless", "--quiet", "--seconds", "1", "--save", save, "--record", c.path}, err), 1);
        EXPECT_NE(err.find(c.says), std::string::npos) << err;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(c.path)), existed);
        EXPECT_EQ(readFile(c.path), before);
    }
    EXPECT_EQ(readFile(dir.file("elsewhere.txt")), "kept");
    EXPECT_EQ(engine::SettingsStore::open(save)->getInt("MyMoney"), 77);
}

// The recorder stops at the limit a script may hold, with one line, and what it wrote is a whole
// script that the game reads back (a long play with drags passes 1 MiB in about 12 minutes).
TEST(RecordedRun, ARecordingStopsAtTheScriptLimitAndStaysReadable) {
    TempDir dir("record-limit");
    engine::Log::instance().clear();
    engine::World world;
    app::ScriptRecorder recorder;
    std::string error;
    const std::string path = dir.file("long.scenario");
    ASSERT_TRUE(recorder.open(path, dir.file("save.db"), error)) << error;
    recorder.begin(world, 1, 60, "Title");
    world.input().pointerDown({10, 10});
    for (int i = 0; i < 80000; ++i) {
        world.input().pointerMove({100.25f + static_cast<float>(i % 1000), 200.5f + static_cast<float>(i % 700)});
        world.step();
    }
    world.setFrameObserver(nullptr);
    recorder.finish();
    const std::string script = readFile(path);
    EXPECT_LE(script.size(), engine::file_limits::kScript);
    EXPECT_GT(script.size(), engine::file_limits::kScript - 100);
    EXPECT_EQ(script.back(), '\n');
    EXPECT_EQ(engine::Log::instance().count("has reached the limit of a script (1 MiB); the rest of the run is not recorded"), 1);
    const app::Script parsed = app::parseScript(script);
    EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
}

}  // namespace
