// The scenario runner on a fixture scene: saves, frames and seconds, pointer and keys, clicks,
// expects and untils, prints, and the exit codes.
#include <gtest/gtest.h>

#include <sstream>

#include "app/scenario.h"
#include "backend/headless/headless_backend.h"
#include "platform/scene/describe.h"
#include "probe.h"

namespace apptest {

// The positions are static because the drag test reads them after runScript has returned, when the
// world and its probe component are gone. That test counts exactly 31 entries, so none from an
// earlier run may be left in the list.
std::vector<engine::Vec2> ScenarioProbe::heldPositions;
SD_REGISTER_COMPONENT(ScenarioProbe);

namespace {

// What one run left behind. The code starts at -1, which is neither of the exit codes the tests
// expect, 0 for a pass and 1 for a failure.
struct ScriptRun {
    int code = -1;
    std::string out, err;
};

// Runs a script from start to end in a world and a backend of its own, so no scene or input state
// carries over between calls. A maxFrames of 0 means no cap, as the scripts here that step dozens
// of frames with the default show.
ScriptRun runScript(const std::string& text, int64_t maxFrames = 0) {
    // The log is one object for the whole process, so lines of the run before have to go before
    // this one starts.
    engine::Log::instance().clear();
    app::Script script = app::parseScript(text);
    EXPECT_TRUE(script.errors.empty()) << (script.errors.empty() ? "" : script.errors[0].message);
    // The backend is declared before the world and so is destroyed after it. It must also exist
    // first because it creates the application that the config carries.
    headless::HeadlessBackend backend;
    engine::WorldConfig config;
    config.assetsDir = fixtureAssets();
    config.application = backend.createApplication();
    // The config is moved from here, so everything in it has to be set above this line.
    engine::World world(std::move(config));
    backend.attach(world);
    app::ScenarioOptions options;
    // This name is the prefix of the failure messages, as in "test.scenario:2:".
    options.file = "test.scenario";
    // The scripts rely on this scene being the start; that is why they can use its objects without
    // a scene line.
    options.initialScene = "Fixture";
    options.maxFrames = maxFrames;
    // Printed lines and failures go to separate streams, so a test can check that a passing run
    // reported nothing.
    std::ostringstream out, err;
    ScriptRun r;
    r.code = app::runScenario(world, backend, script, options, out, err);
    r.out = out.str();
    r.err = err.str();
    // The backend lets go of the world while both still exist.
    backend.detach(world);
    return r;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Scripts that must pass: the fixture's state as each line form sees it.
TEST(ScenarioRun, PassingScripts) {
    // The name is only shown when a check fails; the script is the whole test.
    struct Case {
        const char* name;
        const char* script;
    };
    // The counts follow from a step of 1/60 s: ten frames and then 0.5 s give 10 + 30 = 40
    // updates. An until whose condition already holds takes no frame, so updates stays at 30 after
    // the second one. A scene line steps one frame itself, which is why the reloaded fixture shows
    // 1 update. Pointer y grows upwards: 670 reaches the button at the top right, and 50 at the
    // same x misses it.
    const std::vector<Case> cases = {
        {"the first scene and its labels",
         "expect scene Fixture\n"
         "frames 1\n"
         "expect text Canvas/Counter \"0\"\n"
         "expect text Canvas/Title \"Say \\\"hi\\\"\"\n"},
        {"save lines before the first step land before the scene starts",
         "save int MyMoney 250\n"
         "save text Inventory \"H0001,UB0001\"\n"
         "frames 1\n"
         "expect log \"probe started with money 250\"\n"
         "expect save MyMoney 250\n"
         "expect save Inventory \"H0001,UB0001\"\n"
         "save int MyMoney -3\n"
         "expect save MyMoney -3\n"},
        {"frames and seconds count frames of the fixed step",
         "frames 0\n"
         "expect field Probe updates 0\n"
         "frames 10\n"
         "expect field Probe updates 10\n"
         "seconds 0.5\n"
         "expect field Probe updates 40\n"},
        {"until stops at the frame where its condition holds",
         "expect nolog \"probe reached\"\n"
         "until log \"probe reached 30 frames\" 1\n"
         "expect field Probe updates 30\n"
         "until field Probe updates 30\n"
         "expect field Probe updates 30\n"},
        {"clicking a button calls its operation once",
         "click Canvas/AddButton\n"
         "expect text Canvas/Counter \"1\"\n"
         "expect save Clicks 1\n"
         "expect field Probe clicks 1\n"
         "expect field Probe mode Busy\n"
         "expect log \"ButtonAdd 1\"\n"
         "click Canvas/AddButton\n"
         "expect text Canvas/Counter \"2\"\n"},
        {"a press and release in pixels from the bottom left hits the top-right button",
         "press 1210 670\n"
         "frames 1\n"
         "release\n"
         "frames 1\n"
         "expect scene Second\n"
         "expect text Canvas/Banner \"second scene\"\n"},
        {"a tap beside a button misses it",
         "press 1210 50\n"
         "frames 1\n"
         "release\n"
         "frames 1\n"
         "expect scene Fixture\n"
         "expect field Probe clicks 0\n"},
        {"scene loads and starts a scene",
         "scene Second\n"
         "expect scene Second\n"
         "expect text Canvas/Banner \"second scene\"\n"
         "scene Fixture\n"
         "expect log \"probe started\"\n"
         "expect field Probe updates 1\n"},
        {"field values of every kind",
         "frames 1\n"
         "expect field Probe speed 1.5\n"
         "expect field Probe mode Idle\n"
         "expect field Probe mode \"Idle\"\n"
         "expect field Probe display \"Canvas/Counter\"\n"
         "expect field Probe held false\n"
         "expect field Canvas/HiddenButton active false\n"
         "expect field Canvas/Counter active true\n"
         "expect field Canvas/Counter text \"0\"\n"},
        {"keys are held until released",
         "key escape down\n"
         "frames 1\n"
         "expect quit\n"
         "key escape up\n"
         "frames 1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each script starts with a fresh probe, so its counts of updates and clicks begin at 0.
        ScriptRun r = runScript(c.script);
        EXPECT_EQ(r.code, 0) << r.err;
        // The exit code alone is not enough: a passing run must also leave the failure stream
        // empty.
        EXPECT_EQ(r.err, "");
    }
}

// The log keeps only a window of recent lines in memory; the runner reads every line as it comes,
// so `expect log`, `expect nolog` and `print log` still cover the whole run.
TEST(ScenarioRun, LogConditionsCoverTheWholeRunBeyondTheMemoryWindow) {
    // Two lines are fewer than this run writes. The start line and four clicks make at least five,
    // so the first ones have left the window by the time the expects look for them.
    engine::Log::instance().setMemoryLimit(2);
    ScriptRun r = runScript(
        "click Canvas/AddButton\n"
        "click Canvas/AddButton\n"
        "click Canvas/AddButton\n"
        "click Canvas/AddButton\n"
        "expect log \"probe started with money\"\n"
        "expect log \"ButtonAdd 1\"\n"
        "expect nolog \"ButtonAdd 5\"\n"
        "print log\n");
    // The limit belongs to the shared log, so it is put back before the checks; otherwise later
    // tests would run with a window of two lines.
    engine::Log::instance().setMemoryLimit(engine::Log::kDefaultMemoryLines);
    EXPECT_EQ(r.code, 0) << r.err;
    // The three oldest lines must be printed together and in the order they were written, not just
    // be present somewhere.
    EXPECT_TRUE(has(r.out, "[log] probe started with money 0\n[log] ButtonAdd 1\n[log] ButtonAdd 2\n")) << r.out;
    EXPECT_TRUE(has(r.out, "[log] ButtonAdd 4\n")) << r.out;
}

// Scripts that must fail: the exit code, the line number and what was found.
TEST(ScenarioRun, FailingScriptsNameTheLine) {
    // A failing script, with the parts its failure output must and must not hold.
    struct Case {
        const char* name;
        const char* script;
        std::vector<std::string> messages;  // parts of the failure output, in order
        // Texts that must appear nowhere in the failure output. Rows without such texts leave this
        // out and get an empty list.
        std::vector<std::string> absent = {};
    };
    const std::vector<Case> cases = {
        {"every failed expect is reported and the run goes on",
         "frames 1\n"
         "expect scene Match\n"
         "expect text Canvas/Counter \"5\"\n"
         "expect text Canvas/Counter \"0\"\n"
         "expect save MyMoney 1\n"
         "save text Kind \"5\"\n"
         "expect save Kind 5\n"
         "expect log \"never said\"\n"
         "expect field Probe speed 1.6\n"
         "expect field Probe mode Busy\n"
         "expect field Probe nosuch 1\n"
         "expect text Nowhere \"x\"\n"
         "expect text Probe \"x\"\n"
         "expect quit\n",
         {"test.scenario:2: expect scene Match: failed, the active scene is \"Fixture\"",
          "test.scenario:3: expect text Canvas/Counter \"5\": failed, it shows \"0\"",
          "test.scenario:5: expect save MyMoney 1: failed, nothing is saved under it",
          "test.scenario:7: expect save Kind 5: failed, it is \"5\"", "test.scenario:8:", "test.scenario:9:",
          "test.scenario:10: expect field Probe mode Busy: failed, it is \"Idle\"",
          "test.scenario:11: expect field Probe nosuch 1: failed, no component of the object has that field",
          "test.scenario:12: expect text Nowhere \"x\": failed, no active object at that path",
          "test.scenario:13: expect text Probe \"x\": failed, the object has no text label",
          "test.scenario:14: expect quit: failed"},
         {"test.scenario:4:"}},
        {"nolog names the line it found",
         "seconds 1\n"
         "expect nolog \"probe reached\"\n",
         {"test.scenario:2: expect nolog \"probe reached\": failed, the log has the line \"probe reached 30 frames\""}},
        {"a click on something that is not an active button stops the run",
         "click Canvas/HiddenButton\n"
         "expect scene Elsewhere\n",
         {"test.scenario:1: no UI button at Canvas/HiddenButton"},
         {"test.scenario:2:"}},
        {"a click on an image without a button", "click Canvas/Plain\n", {"test.scenario:1: no UI button at Canvas/Plain"}},
        {"a click on no object", "frames 2\nclick Canvas/Nothing\n", {"test.scenario:2: no UI button at Canvas/Nothing"}},
        {"until times out after its seconds",
         "until scene Second 0.5\n"
         "expect field Probe updates 30\n",
         {"test.scenario:1: until scene Second 0.5: not reached within 0.5 s (the active scene is \"Fixture\")"},
         {"test.scenario:2:"}},
        {"a scene that cannot be loaded", "frames 1\nscene Broken\n", {"test.scenario:2: scene \"Broken\" cannot be loaded"}},
        {"a scene that does not exist", "scene Missing\n", {"test.scenario:1: scene \"Missing\" cannot be loaded"}},
        {"print object of no object", "print object Nowhere\nframes 1\n", {"test.scenario:1: print object: no object at \"Nowhere\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun r = runScript(c.script);
        EXPECT_EQ(r.code, 1);
        // Each search begins where the last match ended, so the parts must come in the listed
        // order and one piece of output can't satisfy two of them.
        size_t at = 0;
        for (const auto& m : c.messages) {
            size_t found = r.err.find(m, at);
            EXPECT_NE(found, std::string::npos) << "missing: " << m << "\nin:\n" << r.err;
            // After a miss the position stays put, so the remaining parts are still searched for
            // and one missing message doesn't make the others look missing too.
            if (found != std::string::npos) at = found + m.size();
        }
        // The absent parts are looked for in the whole output, wherever the ordered search
        // stopped.
        for (const auto& m : c.absent) EXPECT_FALSE(has(r.err, m)) << m << "\nin:\n" << r.err;
    }
}

// A drag presses, moves and leaves the pointer down, so the script needs its own release. The
// frame after the release adds no position, since the list still ends at the target.
TEST(ScenarioRun, DragMovesOneStepPerFrameAndStaysHeld) {
    ScriptRun r = runScript(
        "drag 100 100 400 160 0.5\n"
        "expect field Probe held true\n"
        "release\n"
        "frames 1\n"
        "expect field Probe held false\n");
    EXPECT_EQ(r.code, 0) << r.err;
    const auto& path = ScenarioProbe::heldPositions;
    // This is fatal because the checks below index the list.
    ASSERT_EQ(path.size(), 31u);  // the press frame, then 30 frames of 1/60 s
    EXPECT_FLOAT_EQ(path.front().x, 100);
    EXPECT_FLOAT_EQ(path.front().y, 100);
    // Entry 15 is halfway through the 30 moves: x is 100 + 300 * 15 / 30 = 250 and y is 100 + 60 *
    // 15 / 30 = 130.
    EXPECT_FLOAT_EQ(path[15].x, 250);
    EXPECT_FLOAT_EQ(path[15].y, 130);
    EXPECT_FLOAT_EQ(path.back().x, 400);
    EXPECT_FLOAT_EQ(path.back().y, 160);
    // Even steps: 300 pixels over 30 frames is 10 a frame. The loop starts at 1 because each entry
    // is compared with the one before it.
    for (size_t i = 1; i < path.size(); ++i) EXPECT_FLOAT_EQ(path[i].x - path[i - 1].x, 10) << i;
}

TEST(ScenarioRun, PrintsWriteOneLineEach) {
    // The order of the print lines fixes the order of the reads below. The log comes last because
    // it prints a line for each log entry, and only its first is read here.
    ScriptRun r = runScript(
        "save int MyMoney 7\n"
        "save text Note \"a \\\"b\\\"\"\n"
        "frames 1\n"
        "print scene\n"
        "print texts\n"
        "print save\n"
        "print object Canvas/Counter\n"
        "print log\n");
    EXPECT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Fixture");
    std::getline(lines, line);
    // The labels come out as one JSON object keyed by path, so the quotes inside the title are
    // escaped.
    EXPECT_EQ(line, R"({"Canvas/Counter":"0","Canvas/Title":"Say \"hi\""})");
    std::getline(lines, line);
    // The type of a saved value shows in the output: the number stands bare and the text is
    // quoted.
    EXPECT_EQ(line, R"({"MyMoney":7,"Note":"a \"b\""})");
    std::getline(lines, line);
    // This line is parsed rather than compared as a string, so the order of its keys and other
    // fields don't matter.
    auto object = engine::Json::parse(line);
    EXPECT_EQ(object["path"], "Canvas/Counter");
    EXPECT_EQ(object["active"], true);
    // This must hold before the component at index 0 is read.
    ASSERT_EQ(object["components"].size(), 1u);
    EXPECT_EQ(object["components"][0]["type"], "Text");
    EXPECT_EQ(object["components"][0]["text"], "0");
    std::getline(lines, line);
    EXPECT_EQ(line, "[log] probe started with money 7");
}

TEST(ScenarioRun, TheFrameCapEndsARunThatGoesOnTooLong) {
    ScriptRun r = runScript("frames 5\nframes 20\nexpect scene Fixture\n", 10);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(has(r.err, "test.scenario:2: the run reached its time limit of 10 frames")) << r.err;
    // Using up the cap exactly is no failure when the script has nothing left to step.
    EXPECT_EQ(runScript("frames 10\n", 10).code, 0);
}

}  // namespace
}  // namespace apptest
