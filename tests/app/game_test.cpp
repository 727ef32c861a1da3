// The sword-duel program's command line: exit codes, save and log files, --fresh-save, the
// headless fallback, and the content check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/content_check.h"
#include "app/game.h"
#include "app/options.h"
#include "platform/store/settings_store.h"
#include "probe.h"
#include "support/temp_dir.h"
#include "support/cout_capture.h"

namespace fs = std::filesystem;

namespace apptest {
namespace {

using TempDir = testsupport::TempDir;

// Reads the file byte for byte. A file that cannot be opened gives an empty string, so a missing
// log or backup shows up as a failed comparison in the caller.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

struct Result {
    int code;
    std::string out, err;
};

// Runs the program inside the test process with both streams captured. The null last argument
// means there is no window backend to create, which is what the test of the headless fallback
// relies on.
Result game(std::vector<std::string> args) {
    std::ostringstream out, err;
    int code = app::runGame(args, out, err, nullptr);
    return {code, out.str(), err.str()};
}

// Each test gets a new fixture, and with it its own folder and save path. The data folder is not
// created here: tests that plant files in it before a run create it themselves.
class Game : public ::testing::Test {
protected:
    TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::string save = dir.file("data/save.db");
    // The common arguments of a headless run on the fixture assets.
    std::vector<std::string> headless(std::vector<std::string> more) const {
        std::vector<std::string> args = {"--headless", "--assets", fixtureAssets(), "--scene", "Fixture", "--save", save};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
};

TEST_F(Game, BadCommandLinesExitWithTwoAndOneLine) {
    // Several rows sit just past a bound that GoodValuesAreAccepted takes: 86401 seconds against
    // 86400, --at 3601 against 3600. Others are well formed but lack the option they depend on,
    // such as --at without --screenshot.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-x"},
        {"stray"},
        {"--autoplay=yes"},
        {"--autoplay", "--script", "x.scenario"},
        {"--bot-reaction", "0.2"},  // without --autoplay
        {"--autoplay", "--bot-reaction", "-0.1"},
        {"--autoplay", "--bot-reaction", "6"},
        {"--autoplay", "--bot-reaction", "fast"},
        {"--autoplay", "--bot-accuracy", "1.5"},
        {"--autoplay", "--bot-accuracy"},
        {"--bot-difficulty", "easy"},  // without --autoplay
        {"--autoplay", "--bot-difficulty", "nightmare"},
        {"--autoplay", "--bot-difficulty"},
        {"--bot-stage", "Stage3"},  // without --autoplay
        {"--autoplay", "--bot-stage", ""},
        {"--autoplay", "--bot-until"},
        {"--screenshot", "shot.png"},  // this build has no desktop backend to draw with
        {"--at", "2"},
        {"--screenshot", "shot.png", "--at", "-1"},
        {"--window"},
        {"--window", "800"},
        {"--window", "0x600"},
        {"--window", "800x600x2"},
        {"--fullscreen=yes"},
        {"--seed"},
        {"--seed", "-1"},
        {"--seed", "12abc"},
        {"--seed", "99999999999999999999999"},
        {"--fps", "0"},
        {"--fps", "1001"},
        {"--fps", "sixty"},
        {"--seconds", "-1"},
        {"--seconds", "nan"},
        {"--seconds", "inf"},
        {"--seconds", "1e300"},  // once exited 0 at once
        {"--seconds", "86401"},
        {"--screenshot", "shot.png", "--at", "1e300"},  // once practically never ended
        {"--screenshot", "shot.png", "--at", "3601"},
        {"--window", "16384x16384"},
        {"--window", "7681x100"},
        {"--window", "7680x4321"},
        {"--scene"},
        {"--scene="},
        {"--save", ""},
        {"--headless=yes"},
        {"--script"},
        {"--quality", "medium"},
        {"--quality"},
        {"--frame-rate", "45"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        Result r = game(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        // Must come before the newline check. For an empty string size() - 1 wraps round to npos,
        // which is also what find returns, so the next check would pass with no message at all.
        ASSERT_FALSE(r.err.empty());
        // The first newline has to be the last character, which proves that the message is exactly
        // one line and is terminated.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        // rfind with position 0 can match only at the start, so this is a test for the prefix.
        EXPECT_EQ(r.err.rfind("sword-duel: ", 0), 0u) << r.err;
    }
}

TEST_F(Game, GoodValuesAreAccepted) {
    app::Options o;
    std::string error;
    // Covers both ways to give a value, "--scene=Match" and "--seed N". The seed is 2^64 - 1, the
    // largest unsigned 64-bit number. It has to be an ASSERT because the checks below dereference
    // optional values that a failed parse may leave unset.
    ASSERT_TRUE(app::parseOptions({"--headless", "--scene=Match", "--seed", "18446744073709551615", "--fps", "30",
                                   "--seconds", "2.5", "--quiet", "--fresh-save", "--save", "a b/save.db", "--window", "800x450",
                                   "--fullscreen", "--screenshot", "shot.png", "--at", "1.5", "--quality", "low", "--frame-rate", "30"},
                                  o, error))
        << error;
    EXPECT_EQ(o.windowWidth, 800);
    EXPECT_EQ(o.windowHeight, 450);
    EXPECT_TRUE(o.fullscreen);
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_DOUBLE_EQ(*o.screenshotAt, 1.5);
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scene, "Match");
    EXPECT_EQ(*o.seed, 18446744073709551615ull);
    EXPECT_EQ(o.fps, 30);
    EXPECT_DOUBLE_EQ(*o.seconds, 2.5);
    EXPECT_TRUE(o.quiet);
    EXPECT_TRUE(o.freshSave);
    EXPECT_EQ(o.savePath, "a b/save.db");
    EXPECT_EQ(o.quality, 2);
    EXPECT_EQ(o.frameRate, 30);
    // The bounds themselves are accepted.
    ASSERT_TRUE(app::parseOptions({"--seconds", "86400", "--window", "4320x7680", "--screenshot", "s.png", "--at", "3600"}, o, error)) << error;
    // The window limit does not depend on orientation: 4320x7680 is taken here, while 7680x4321 is
    // refused above for one pixel on its shorter side. The same Options object is parsed into
    // again, so 7680 also shows that the earlier height of 450 was replaced.
    EXPECT_EQ(o.windowHeight, 7680);
}

TEST_F(Game, VersionAndHelp) {
    Result v = game({"--version"});
    EXPECT_EQ(v.code, 0);
    // The version and the revision the binary was built from: the source tree's commit when
    // git can tell (with -dirty for uncommitted changes), else "unknown".
    std::smatch m;
    // Group 1 is the revision, with its -dirty suffix if there is one, or the word unknown.
    // SD_VERSION is pasted into the pattern as it is, so a dot in it matches any character.
    ASSERT_TRUE(std::regex_match(v.out, m, std::regex("sword-duel " SD_VERSION R"( \(revision ([0-9a-f]{12}(-dirty)?|unknown)\)\n)")))
        << v.out;
    // Stays empty when git cannot be started or prints nothing, for example outside a repository;
    // the comparison below is then skipped.
    std::string head;
    if (FILE* git = popen("git -C " SD_SOURCE_DIR " rev-parse --short=12 HEAD 2>/dev/null", "r")) {
        char buf[64] = {};
        if (fgets(buf, sizeof buf, git)) head = std::string(buf, strcspn(buf, "\n"));
        pclose(git);
    }
    // --short=12 asks for at least 12 digits, and git prints more if 12 are ambiguous, so other
    // lengths are not compared. Taking the first 12 characters of the group drops "-dirty". When
    // git does give 12 digits, a binary that reports "unknown" fails here.
    if (head.size() == 12) {
        EXPECT_EQ(m[1].str().substr(0, 12), head);
    }
    Result h = game({"--help"});
    EXPECT_EQ(h.code, 0);
    for (const char* flag : {"--headless", "--scene NAME", "--save PATH", "--fresh-save", "--assets DIR", "--seed N", "--fps N",
                             "--seconds S", "--script FILE", "--quiet", "--check-content", "--version", "--help"})
        EXPECT_NE(h.out.find(flag), std::string::npos) << flag;
}

// The table behind --help and the manual page names options the command line takes, each with
// the value it needs (a flag the parser does not know, or one listed without its value, fails).
TEST(OptionTable, EveryListedOptionIsTakenWithItsValue) {
    // Keyed by the placeholder that the help shows for a value. An option with a new placeholder
    // needs a sample here, or the ASSERT in the loop stops the test.
    const std::map<std::string, std::string> samples = {{"NAME", "Match"}, {"PATH", "/tmp/sd.db"}, {"DIR", "assets"},
                                                        {"N", "3"},        {"S", "2"},           {"FILE", "x.png"},
                                                        {"WxH", "800x600"}, {"P", "0.5"},
                                                        {"Q", "low"},      {"FPS", "30"},        {"D", "hard"}};
    std::set<std::string> flags;
    for (const app::OptionHelp& o : app::optionTable()) {
        SCOPED_TRACE(o.flag);
        // insert reports false in second when the flag is already in the set, which is how a
        // duplicate row is found.
        EXPECT_TRUE(flags.insert(o.flag).second) << "listed twice";
        EXPECT_NE(std::string(o.text), "");
        std::vector<std::string> args = {o.flag};
        if (*o.value) {
            // Guards the at() below, which would throw for an unknown placeholder without naming
            // it.
            ASSERT_TRUE(samples.count(o.value)) << "no sample for " << o.value;
            args.push_back(samples.at(o.value));
        }
        // The options that only go with another one get it.
        if (std::string(o.flag) == "--at") args.insert(args.end(), {"--screenshot", "x.png"});
        // Bot options are refused on their own, as BadCommandLinesExitWithTwoAndOneLine shows, so
        // each gets --autoplay to make a valid line.
        if (std::string(o.flag).rfind("--bot-", 0) == 0) args.push_back("--autoplay");
        app::Options parsed;
        std::string error;
        EXPECT_TRUE(app::parseOptions(args, parsed, error)) << error;
        // An option listed with an empty value must also refuse one in the = form, as
        // "--headless=yes" is refused.
        if (!*o.value) {
            app::Options withValue;
            EXPECT_FALSE(app::parseOptions({std::string(o.flag) + "=1"}, withValue, error)) << "takes no value";
        }
    }
}

TEST(SavePath, FollowsXdgDataHomeThenHome) {
    // Copied into strings at once, because the pointer from getenv may no longer be valid after
    // the setenv calls below.
    std::string oldXdg = getenv("XDG_DATA_HOME") ? getenv("XDG_DATA_HOME") : "";
    std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
    setenv("XDG_DATA_HOME", "/data/xdg", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(app::defaultSavePath(), "/data/xdg/sword-duel/save.db");
    // A relative XDG_DATA_HOME counts as unset, so the path falls back to the one under HOME.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(app::defaultSavePath(), "/home/player/.local/share/sword-duel/save.db");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(app::defaultSavePath(), "/home/player/.local/share/sword-duel/save.db");
    // The environment belongs to the whole process, so it is put back for the tests that run after
    // this one.
    if (oldXdg.empty()) unsetenv("XDG_DATA_HOME");
    else setenv("XDG_DATA_HOME", oldXdg.c_str(), 1);
    setenv("HOME", oldHome.c_str(), 1);
}

TEST_F(Game, ScriptExitCodesAndMessages) {
    std::string passing = dir.write("pass.scenario", "frames 2\nexpect scene Fixture\n");
    std::string failing = dir.write("fail.scenario", "frames 2\n\nexpect scene Match\n");
    // Two bad lines, 3 and 4, both of which must be reported: the parser goes on after its first
    // error. A script that cannot be parsed ends with 2, one whose expectation fails with 1.
    std::string bad = dir.write("bad.scenario", "frames 2\n\nfly away\nframes x\n");

    Result r = game(headless({"--quiet", "--script", passing}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "");

    r = game(headless({"--quiet", "--script", failing}));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(failing + ":3: expect scene Match: failed"), std::string::npos) << r.err;

    // A save path in a folder that does not exist yet. If the game opened the save or its log
    // before it had checked the script, the folder would appear.
    const std::string untouched = dir.file("untouched/save.db");
    r = game({"--headless", "--assets", fixtureAssets(), "--save", untouched, "--script", bad});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(bad + ":3: unknown command \"fly\""), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(bad + ":4: "), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir.file("untouched"))) << "a bad script runs nothing";

    r = game(headless({"--script", dir.file("missing.scenario")}));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("cannot read the script"), std::string::npos);

    // --seconds caps a script's frames.
    std::string slow = dir.write("slow.scenario", "frames 100\n");
    // The cap is seconds times frame rate. At 30 fps 2 seconds allow 60 frames, fewer than the
    // script's 100, so that run fails. The two runs without --fps hold only while the default rate
    // is at least 50 and below 100.
    EXPECT_EQ(game(headless({"--quiet", "--seconds", "1", "--script", slow})).code, 1);
    EXPECT_EQ(game(headless({"--quiet", "--seconds", "2", "--script", slow})).code, 0);
    EXPECT_EQ(game(headless({"--quiet", "--fps", "30", "--seconds", "2", "--script", slow})).code, 1);
}

TEST_F(Game, LogLinesGoToStdoutStderrAndTheLogFile) {
    std::string script = dir.write("s.scenario", "frames 1\nscene Missing\n");
    Result r = game(headless({"--script", script}));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("[log] probe started with money 0\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("[error] "), std::string::npos) << "errors go to stderr only: " << r.out;
    EXPECT_EQ(r.err.find("[log] "), std::string::npos) << "only errors go to stderr";
    EXPECT_NE(r.err.find("[error] scene \"Missing\" cannot be loaded"), std::string::npos) << r.err;

    // The log file is written beside the save, in the folder that --save names, and takes both
    // ordinary and error lines.
    std::string log = readFile(dir.file("data/sword-duel.log"));
    EXPECT_NE(log.find("[log] probe started with money 0"), std::string::npos) << log;
    EXPECT_NE(log.find("[error] scene \"Missing\""), std::string::npos) << log;

    // Uses the same save path, and so the same log file, as the first run. --quiet silences
    // standard output but not the errors, and the file still gets the ordinary lines.
    r = game(headless({"--quiet", "--script", script}));
    EXPECT_EQ(r.out, "") << "--quiet prints no log lines";
    EXPECT_NE(r.err.find("[error] scene \"Missing\""), std::string::npos);
    log = readFile(dir.file("data/sword-duel.log"));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n') > 4, true) << "a second run appends";
    // The first and the last "started" are at different places only if both runs logged their
    // start.
    EXPECT_NE(log.find("started"), log.rfind("started"));
}

// A terminal shows standard output and standard error together: every line must appear there
// once, and an error that repeats all run long (the banner's retry with an empty unit id) once.
TEST_F(Game, EachLineReachesATerminalOnce) {
    std::ostringstream both;
    // Does not use headless(), so the run takes the default assets and first scene instead of the
    // fixture ones. The 12 seconds must be long enough for the banner to fail at least twice, or
    // the check on the log file below fails.
    std::vector<std::string> args = {"--headless", "--seconds", "12", "--save", save};
    // One stream serves as both output and error, as on a terminal, so a line sent to both would
    // show up twice.
    ASSERT_EQ(app::runGame(args, both, both, nullptr), 0) << both.str();
    const std::string terminal = both.str();
    const std::string banner = "[error] Banner view failed to load an ad with error : Invalid request: the ad unit id is empty; set it in assets/Resources/AdSettings.json or in ad-settings.json beside the save file (docs/ads.md).";
    auto count = [](const std::string& text, const std::string& part) {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(terminal, banner), 1) << terminal;
    EXPECT_GE(count(readFile(dir.file("data/sword-duel.log")), banner), 2) << "the log file keeps every retry";
    std::istringstream lines(terminal);
    std::set<std::string> seen;
    // Only error lines have to be unique; ordinary log lines may repeat during a run.
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("[error] ", 0) == 0) {
            EXPECT_TRUE(seen.insert(line).second) << "shown twice: " << line;
        }
}

// A log file just under its limit when the game starts is kept; the run's own lines take it past
// the limit, and it moves aside while the game runs, so the new file holds the rest of the run.
TEST_F(Game, TheLogFileRotatesWhileTheGameRuns) {
    fs::create_directories(dir.file("data"));
    const std::string old = "an older run's line\n";
    std::string filler = old;
    // With the newline added below, the file ends 39 bytes short of 1 MiB. The probe's start line
    // alone is longer than that with its 20-character time stamp, so the limit is passed early in
    // the run. A much shorter filler would never cause a move.
    filler.resize((1u << 20) - 40, 'x');
    filler += '\n';
    {
        // The inner block closes the stream, so all the bytes are on disk before the game opens
        // the file.
        std::ofstream f(dir.file("data/sword-duel.log"), std::ios::binary);
        f << filler;
    }
    std::string script = dir.write("s.scenario", "frames 1\nscene Missing\n");
    Result r = game(headless({"--quiet", "--script", script}));
    EXPECT_EQ(r.code, 1);
    const std::string rotated = readFile(dir.file("data/sword-duel.log.1"));
    EXPECT_EQ(rotated.rfind(old, 0), 0u) << "the older lines moved aside";
    // Larger than the planted file means that the run first appended to the old log and moved it
    // aside afterwards. Moving it at start-up would leave the size unchanged.
    EXPECT_GT(rotated.size(), filler.size()) << "with the lines that took the file past the limit";
    const std::string current = readFile(dir.file("data/sword-duel.log"));
    EXPECT_EQ(current.find("an older run"), std::string::npos);
    EXPECT_NE(current.find("[error] scene \"Missing\" cannot be loaded"), std::string::npos) << current;
}

TEST_F(Game, FreshSaveMovesTheOldSaveAside) {
    fs::create_directories(dir.file("data"));
    {
        // The store goes out of scope before the game runs, so the two do not hold the same save
        // open.
        auto store = engine::SettingsStore::open(save);
        store->setInt("MyMoney", 900);
    }
    // Files left by an earlier --fresh-save, with contents that are easy to tell apart: the new
    // backup has to replace them. Each temporary stream is closed at the end of its statement.
    std::ofstream(save + ".bak") << "an older backup";
    std::ofstream(save + ".bak-wal") << "an older backup's log";
    std::ofstream(save + "-wal") << "uncheckpointed";

    // Money 0 in the log shows that the run began with an empty save and not with the 900 stored
    // above.
    std::string script = dir.write("s.scenario", "expect nolog \"x\"\nframes 1\nexpect log \"probe started with money 0\"\n");
    Result r = game(headless({"--quiet", "--fresh-save", "--script", script}));
    EXPECT_EQ(r.code, 0) << r.err;
    // The -wal file has to move together with the save, since SQLite keeps committed changes there
    // until a checkpoint copies them into the main file.
    EXPECT_EQ(readFile(save + ".bak-wal"), "uncheckpointed");
    // The backup is the old save, not the older backup.
    EXPECT_EQ(readFile(save + ".bak").rfind("SQLite format 3", 0), 0u);
    // Without --fresh-save the save is used as it is.
    std::string keep = dir.write("keep.scenario", "save int MyMoney 5\nframes 1\n");
    // The order matters: this run stores 5 and the next one must read it back at its start, which
    // it can do only if neither run moves the save away.
    EXPECT_EQ(game(headless({"--quiet", "--script", keep})).code, 0);
    std::string check = dir.write("check.scenario", "frames 1\nexpect log \"probe started with money 5\"\n");
    EXPECT_EQ(game(headless({"--quiet", "--script", check})).code, 0);
}

TEST_F(Game, RunsWithoutAScript) {
    // --seconds: that many seconds, then exit 0.
    Result r = game(headless({"--seconds", "1"}));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("probe reached 30 frames"), std::string::npos);

    // Until the game quits.
    r = game({"--headless", "--assets", fixtureAssets(), "--scene", "QuitSoon", "--save", save});
    // There is no --seconds here, so the run has to end through the game's own quit. The missing
    // "600" below shows that it did not end at the cap instead.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("probe reached 30 frames"), std::string::npos);
    EXPECT_EQ(r.out.find("600"), std::string::npos) << r.out;

    // A game that never quits stops at the cap.
    r = game(headless({}));
    // Reaching the cap counts as a normal end with code 0; the log line is what tells it from a
    // quit.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("after 600 s of frame time"), std::string::npos) << r.out;

    // A first scene that cannot be loaded.
    r = game({"--headless", "--assets", fixtureAssets(), "--scene", "Broken", "--save", save, "--seconds", "1"});
    // A first scene that fails to load ends the run with 1, whereas a bad command line gives 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("the first scene \"Broken\" cannot be loaded"), std::string::npos) << r.err;
}

TEST_F(Game, WithoutAWindowTheGameSaysSoAndRunsHeadless) {
    // Neither --headless nor a backend is given. The fallback is reported as an ordinary log line
    // on standard output, and the exit code stays 0.
    Result r = game({"--assets", fixtureAssets(), "--scene", "Fixture", "--save", save, "--seconds", "0.5"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("[log] this build has no window, so the game runs the headless runner\n"), std::string::npos) << r.out;
}

TEST_F(Game, ContentCheck) {
    int code;
    std::string out;
    {
        // The check prints to std::cout and takes no stream, so its output is captured. The text
        // has to be read inside the block, while the capture still exists.
        testsupport::CoutCapture capture;
        code = runContentCheck(fixtureAssets());
        out = capture.text();
    }
    EXPECT_EQ(code, 1);
    EXPECT_NE(out.find("Broken.json"), std::string::npos) << out;
    EXPECT_NE(out.find("NoSuchComponent"), std::string::npos) << out;
    EXPECT_NE(out.find("BrokenToken"), std::string::npos) << out;
    EXPECT_NE(out.find("noSuchField"), std::string::npos) << out;
    // The search is case-sensitive, so the "fixtures" folder in a printed path does not count as a
    // match.
    EXPECT_EQ(out.find("Fixture"), std::string::npos) << "good scenes are not reported\n" << out;
    EXPECT_NE(out.find("content check: 4 scenes, 2 templates, 2 problems\n"), std::string::npos) << out;

    // A tree with a scenes folder and nothing else: having no templates is not a problem. The
    // whole output is compared below, so no other line may be printed, and a count of one takes
    // the singular "1 scene".
    TempDir good;
    fs::create_directories(good.file("scenes"));
    good.write("scenes/Empty.json", R"({"objects": [{"name": "Probe", "components": [{"type": "ScenarioProbe"}]}]})");
    {
        testsupport::CoutCapture capture;
        code = runContentCheck(good.file(""));
        out = capture.text();
    }
    EXPECT_EQ(code, 0) << out;
    EXPECT_EQ(out, "content check: 1 scene, 0 templates, 0 problems\n");

    // The same check started from the command line. A missing assets folder gives 1 and not 2,
    // because the arguments themselves are valid.
    Result r = game({"--check-content", "--assets", dir.file("no-such-assets"), "--save", save});
    EXPECT_EQ(r.code, 1);
}

}  // namespace
}  // namespace apptest
