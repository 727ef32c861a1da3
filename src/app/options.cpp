/*
 * Turns the command line into an Options value and supplies what runGuarded falls back on when an
 * option is absent: the save path, the assets folder and the help text. Parsing runs first and
 * touches neither the save nor the log, so a refused command line ends with one error text and
 * exit code 2. Each value is checked for form and range as it is read, and rules between options
 * are checked once all have been read. The two display options are the exception to plain reading:
 * they are carried in Options and written to the settings store later, once it is open.
 */
#include "app/options.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/base/install_paths.h"
#include "platform/base/number_text.h"
#include "platform/store/display_settings.h"

namespace app {

namespace {

// from_chars skips no spaces and takes no sign here, and the end check refuses trailing text, so
// "12", but not " 12", "+12" or "12x", is accepted. A number past 64 bits sets ec and is refused
// instead of wrapping round. After a refusal `out` may still hold a leading part, such as 12 from
// "12x", so callers must go by the return value.
bool parseUnsigned(const std::string& s, uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// Takes a leading minus, unlike parseUnsigned, so "-5" succeeds here and the caller must check the
// range.
bool parseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && p == s.data() + s.size();
}

// The finite check keeps infinity and NaN out. NaN matters most: it compares false both ways, so a
// caller's test like `s < 0 || s > 5` would let it through.
bool parseSeconds(const std::string& s, double& out) {
    return engine::parseDecimal(s, out) && std::isfinite(out);
}

// "1280x720": each side a whole number from 1 to kMaxWindowSide, and no more pixels than an
// 8K screen (a window, or a screenshot drawn off screen, of 16384x16384 practically never ends).
bool parseWindowSize(const std::string& s, int& width, int& height) {
    // Splits at the first lower-case x. In "1280x720x2" the height text is then "720x2", which
    // parseInt refuses, and "1280x" fails on its empty half.
    size_t x = s.find('x');
    if (x == std::string::npos) return false;
    // The order matters: the sides are compared after both have parsed, and the product is taken
    // last. One factor is widened to 64 bits before multiplying, so the product cannot overflow
    // int. 7680x4320 gives 33177600 pixels.
    return parseInt(s.substr(0, x), width) && parseInt(s.substr(x + 1), height) && width >= 1 && height >= 1 &&
           width <= kMaxWindowSide && height <= kMaxWindowSide &&
           static_cast<int64_t>(width) * height <= static_cast<int64_t>(kMaxWindowPixels);
}

}  // namespace

// Reads left to right and writes straight into `o`, so a repeated option keeps its last value. The
// first problem sets `error` and returns false, leaving `o` partly filled; the caller must not use
// it then.
bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string flag = args[i];
        std::optional<std::string> inlineValue;
        // Splits "--flag=value" at the first equals sign, so "--save=a=b" gives the value "a=b".
        // Words without two leading dashes stay whole: "-h=1" is not help but an unknown option.
        if (size_t eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = flag.substr(eq + 1);
            flag.resize(eq);
        }
        // Gets the value from after the equals sign, else from the next word, moving `i` on so
        // that the loop does not read that word as an option. The next word is taken even when it
        // starts with a dash, so "--seconds -1" reaches the number check.
        auto value = [&](std::string& out) {
            if (inlineValue) {
                out = *inlineValue;
            } else if (i + 1 < args.size()) {
                out = args[++i];
            } else {
                error = flag + " needs a value (see --help)";
                return false;
            }
            // An empty string in Options means "not given" to runGuarded, so "--save=" would
            // quietly select the default save file if it passed here.
            if (out.empty()) {
                error = flag + " needs a non-empty value (see --help)";
                return false;
            }
            return true;
        };
        // Refuses "--quiet=0" rather than ignoring the 0 and switching the option on.
        auto noValue = [&](bool& target) {
            if (inlineValue) {
                error = flag + " takes no value";
                return false;
            }
            target = true;
            return true;
        };
        std::string v;
        if (flag == "--headless") {
            if (!noValue(o.headless)) return false;
        } else if (flag == "--fresh-save") {
            if (!noValue(o.freshSave)) return false;
        } else if (flag == "--quiet") {
            if (!noValue(o.quiet)) return false;
        } else if (flag == "--check-content") {
            if (!noValue(o.checkContent)) return false;
        } else if (flag == "--version") {
            if (!noValue(o.version)) return false;
        } else if (flag == "--help" || flag == "-h") {
            // Parsing goes on after this, so a bad option later on the line is still an error and
            // the help is not printed.
            if (!noValue(o.help)) return false;
        } else if (flag == "--scene") {
            if (!value(o.scene)) return false;
        } else if (flag == "--save") {
            if (!value(o.savePath)) return false;
        } else if (flag == "--assets") {
            if (!value(o.assetsDir)) return false;
        } else if (flag == "--script") {
            if (!value(o.script)) return false;
        } else if (flag == "--record") {
            if (!value(o.record)) return false;
        } else if (flag == "--seed") {
            uint64_t seed;
            if (!value(v)) return false;
            if (!parseUnsigned(v, seed)) {
                error = "--seed needs a whole number from 0 to 18446744073709551615, not \"" + v + "\"";
                return false;
            }
            // Assigned once the text has passed, and kept as an optional so that seed 0 differs
            // from no seed, for which runGuarded picks one itself.
            o.seed = seed;
        } else if (flag == "--fps") {
            if (!value(v)) return false;
            if (!parseInt(v, o.fps) || o.fps < 1 || o.fps > 1000) {
                error = "--fps needs a whole number from 1 to 1000, not \"" + v + "\"";
                return false;
            }
        } else if (flag == "--seconds") {
            double s;
            if (!value(v)) return false;
            // Zero is a real limit, distinct from no limit: a plain run then steps no frames,
            // while a scripted run is raised to one. runGuarded multiplies by the fps, so 0.5 at
            // 60 fps is 30 frames.
            if (!parseSeconds(v, s) || s < 0 || s > kMaxRunSeconds) {
                error = "--seconds needs a number of seconds from 0 to " + std::to_string(kMaxRunSeconds) + ", not \"" + v + "\"";
                return false;
            }
            o.seconds = s;
        } else if (flag == "--fullscreen") {
            if (!noValue(o.fullscreen)) return false;
        } else if (flag == "--window") {
            if (!value(v)) return false;
            // Tells runGuarded not to restore the remembered window, which would otherwise compete
            // with the size given here.
            o.windowChosen = true;
            if (!parseWindowSize(v, o.windowWidth, o.windowHeight)) {
                error = "--window needs WIDTHxHEIGHT in pixels, each side from 1 to " + std::to_string(kMaxWindowSide) +
                        " and at most " + std::to_string(kMaxWindowPixels) + " pixels (7680x4320), not \"" + v + "\"";
                return false;
            }
        } else if (flag == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (flag == "--at") {
            double s;
            if (!value(v)) return false;
            if (!parseSeconds(v, s) || s < 0 || s > kMaxScreenshotSeconds) {
                error = "--at needs a number of seconds from 0 to " + std::to_string(kMaxScreenshotSeconds) + ", not \"" + v + "\"";
                return false;
            }
            o.screenshotAt = s;
        } else if (flag == "--autoplay") {
            if (!noValue(o.autoplay)) return false;
        } else if (flag == "--bot-reaction") {
            double s;
            if (!value(v)) return false;
            if (!parseSeconds(v, s) || s < 0 || s > 5) {
                error = "--bot-reaction needs a number of seconds from 0 to 5, not \"" + v + "\"";
                return false;
            }
            o.botReaction = s;
        } else if (flag == "--bot-accuracy") {
            double p;
            if (!value(v)) return false;
            // parseSeconds serves as a plain finite-number parser here; the value is a chance, not
            // a time.
            if (!parseSeconds(v, p) || p < 0 || p > 1) {
                error = "--bot-accuracy needs a number from 0 to 1, not \"" + v + "\"";
                return false;
            }
            o.botAccuracy = p;
        } else if (flag == "--quality") {
            if (!value(v)) return false;
            // The position in this array becomes the stored number (auto 0, high 1, low 2), and
            // applyDisplayOptions casts it to engine::display::Quality. Keep the order equal to
            // that enum's values.
            const char* names[] = {"auto", "high", "low"};
            const auto* at = std::find(std::begin(names), std::end(names), v);
            if (at == std::end(names)) {
                error = "--quality needs auto, high or low, not \"" + v + "\"";
                return false;
            }
            o.quality = static_cast<int>(at - std::begin(names));
        } else if (flag == "--frame-rate") {
            if (!value(v)) return false;
            // Compares text, not numbers, so "060" and "60.0" are refused.
            if (v != "60" && v != "30") {
                error = "--frame-rate needs 60 or 30, not \"" + v + "\"";
                return false;
            }
            o.frameRate = v == "60" ? 60 : 30;
        } else if (flag == "--bot-stage" || flag == "--bot-until") {
            // Both options share this branch and differ in the field they fill. The name is not
            // checked against any list of stages here.
            if (!value(v)) return false;
            if (v.empty()) {
                error = flag + " needs a stage's name";
                return false;
            }
            (flag == "--bot-stage" ? o.botStage : o.botUntil) = v;
        } else if (flag == "--bot-difficulty") {
            if (!value(v)) return false;
            // Accepts these two spellings of each word; "HARD" is refused.
            if (v == "easy" || v == "Easy") o.botDifficulty = 0;
            else if (v == "normal" || v == "Normal") o.botDifficulty = 1;
            else if (v == "hard" || v == "Hard") o.botDifficulty = 2;
            else {
                error = "--bot-difficulty needs easy, normal or hard, not \"" + v + "\"";
                return false;
            }
        } else if (flag.rfind("-", 0) == 0) {
            // The value has been cut off by now, so "--foo=1" is reported as "--foo".
            error = "unknown option " + flag + " (see --help)";
            return false;
        } else {
            error = "unexpected argument \"" + flag + "\" (see --help)";
            return false;
        }
    }
    // Checked after the loop, so the options may come in any order. The optionals are tested for
    // presence, not value: "--bot-reaction 0" also needs --autoplay.
    if ((o.botReaction || o.botAccuracy || o.botDifficulty || !o.botStage.empty() || !o.botUntil.empty()) && !o.autoplay) {
        // Names one option, the first in this fixed order rather than the first typed:
        // "--bot-until X --bot-accuracy 1" reports --bot-accuracy.
        error = std::string(o.botReaction     ? "--bot-reaction"
                            : o.botAccuracy   ? "--bot-accuracy"
                            : o.botDifficulty ? "--bot-difficulty"
                            : !o.botStage.empty() ? "--bot-stage"
                                                  : "--bot-until") +
                " needs --autoplay";
        return false;
    }
    if (!o.record.empty() && (!o.script.empty() || o.checkContent)) {
        error = std::string("--record records a played run; it cannot be used with ") +
                (o.checkContent ? "--check-content" : "--script (a script is already a recording)");
        return false;
    }
    // runGuarded tests for a script before autoplay, so without this check the bot would be
    // silently left out.
    if (o.autoplay && !o.script.empty()) {
        error = "--autoplay and --script cannot be used together";
        return false;
    }
    if (o.screenshotAt && o.screenshot.empty()) {
        error = "--at needs --screenshot FILE.png";
        return false;
    }
    return true;
}

// Builds the path without creating anything; runGuarded makes the folder. XDG_DATA_HOME=/data
// gives /data/sword-duel/save.db. The log file goes into the same folder.
std::string defaultSavePath() {
    namespace fs = std::filesystem;
    // The XDG rules ignore a relative XDG_DATA_HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return (fs::path(xdg) / "sword-duel" / "save.db").string();
    std::string home;
    // An empty HOME counts as unset. The user database is asked next, and it may have no entry for
    // this user id, so the last resort is the working directory.
    if (const char* h = std::getenv("HOME"); h && *h) home = h;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    else home = ".";
    return (fs::path(home) / ".local" / "share" / "sword-duel" / "save.db").string();
}

// The first match wins. SD_ASSETS_DIR is returned without looking whether the folder exists, so a
// mistyped one shows up as a loading failure instead of falling through to other assets.
std::string defaultAssetsDir() {
    if (const char* env = std::getenv("SD_ASSETS_DIR"); env && *env) return env;
    std::error_code ec;
    // Without the empty check, an empty data folder would make this look at "/assets" in the file
    // system's root. Passing `ec` makes a failed lookup count as "no such folder" instead of
    // throwing.
    if (std::string data = engine::installedDataDir(); !data.empty() && std::filesystem::is_directory(data + "/assets", ec))
        return data + "/assets";
    if (std::filesystem::is_directory("assets", ec)) return "assets";
    return std::string(SD_SOURCE_DIR) + "/assets";
}

// Feeds the help text alone: parseOptions has its own chain of names, so a new option must be
// added in both places. Defaults quoted here are plain text and must be changed along with the
// code. Built on the first call and kept, so the returned reference stays valid.
const std::vector<OptionHelp>& optionTable() {
    static const std::vector<OptionHelp> table = {
        {"--headless", "", "run without a window or sound, in fixed frames as fast as possible"},
        {"--scene", "NAME", "the first scene (default \"Title\")"},
        {"--save", "PATH",
         "the save file (default $XDG_DATA_HOME/sword-duel/save.db, else ~/.local/share/sword-duel/save.db); the log "
         "file sword-duel.log is written beside it"},
        {"--fresh-save", "", "move an existing save file aside to PATH.bak first (for tests)"},
        {"--assets", "DIR",
         "the game's data (default $SD_ASSETS_DIR, else the installed share/sword-duel/assets beside the binary's "
         "folder, else ./assets, else the source tree's assets)"},
        {"--seed", "N", "seed of the random generator (default 1 headless, else random)"},
        {"--fps", "N", "frames per second of the fixed step, 1 to 1000 (default 60)"},
        {"--seconds", "S",
         "stop after S seconds of frame time; with --script, the script fails if it has not finished by then"},
        {"--script", "FILE",
         "drive the game with a scenario script (docs/scenario-format.md); exit 0 when every expect held, 1 when one "
         "failed, 2 for a bad script"},
        {"--record", "FILE",
         "write what the run is fed (pointer, keys, focus, window size), with its seed, fps, first scene and starting "
         "save, as a scenario script that replays it: --script FILE --save NEW --fresh-save"},
        {"--window", "WxH",
         "the window's size (default: as the last run left it, else 1280x720); it can be resized; F11 or Alt+Enter "
         "switches to the whole screen and back"},
        {"--fullscreen", "", "fill the screen instead"},
        {"--screenshot", "FILE",
         "write the frame shown at --at S seconds (default 0) to the PNG FILE and stop; the run steps in fixed frames, "
         "and with --headless (or no display) it draws off screen"},
        {"--at", "S", "the time of the screenshot, in seconds of frame time"},
        {"--autoplay", "",
         "the bot plays: title, menus, every stage, the shop, until the last stage is passed or --seconds runs out; "
         "one line per battle and per purchase on standard output (docs/autoplay.md)"},
        {"--bot-reaction", "S", "the bot's reaction time in seconds, 0 to 5 (default 0.15)"},
        {"--bot-accuracy", "P", "the chance, 0 to 1, that the bot reads an attack right (default 0.95)"},
        {"--bot-difficulty", "D", "the difficulty the bot picks when offered: easy, normal, hard (default normal)"},
        {"--bot-stage", "NAME", "the bot plays only this stage, again and again, and never shops"},
        {"--bot-until", "NAME", "the bot's run ends once this stage is passed"},
        {"--quality", "Q",
         "the 3D view's resolution: auto (default: as the frame rate allows), high (full) or low (half); saved like "
         "the settings"},
        {"--frame-rate", "FPS", "60 (default) or 30 frames per second at most; saved like the settings"},
        {"--quiet", "", "do not print log lines on standard output"},
        {"--check-content", "", "check every scene and template under the assets and exit"},
        {"--version", "", "print the version and the source revision, and exit"},
        {"--help", "", "print the options and exit"},
    };
    return table;
}

std::string usageText() {
    // Each option's text wrapped to 80 columns, from column 22.
    constexpr size_t kIndent = 22, kWidth = 80;
    std::string out =
        "Usage: sword-duel [options]\n"
        "\n"
        "Sword Duel: a sword-duel game played with swipes.\n"
        "\n"
        "Options:\n";
    for (const OptionHelp& o : optionTable()) {
        // An empty value string marks an option that takes none; its first character is read, so
        // the pointer must not be null.
        std::string line = std::string("  ") + o.flag + (*o.value ? std::string(" ") + o.value : "");
        // Keeps at least two spaces before the text, else the label gets a line of its own. "
        // --bot-difficulty D" is 20 characters and just fits; one more would not.
        if (line.size() + 2 > kIndent) {
            out += line + "\n";
            line.clear();
        }
        line.resize(kIndent, ' ');
        std::string_view text = o.text;
        // `line` already holds the label or the indent, so its size cannot tell whether a word has
        // been placed. This flag does: the first word gets no space before it and is not wrapped,
        // so a word longer than 58 characters overruns instead of leaving a blank line above it.
        bool lineEmpty = true;
        while (!text.empty()) {
            size_t space = text.find(' ');
            std::string_view word = text.substr(0, space);
            text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
            // The 1 is the joining space. A line that comes to exactly 80 characters is kept.
            if (!lineEmpty && line.size() + 1 + word.size() > kWidth) {
                out += line + "\n";
                line.assign(kIndent, ' ');
                lineEmpty = true;
            }
            if (!lineEmpty) line += ' ';
            line += word;
            lineEmpty = false;
        }
        out += line + "\n";
    }
    // The 600 s repeats kHeadlessCapSeconds in game.cpp by hand; change both together.
    out += "\n"
           "Headless runs without a script or --seconds stop when the game quits (Escape in the\n"
           "main menu), or after 600 s of frame time. Bad options exit with code 2.\n";
    return out;
}

// Writes just the options that were given, leaving other saved choices alone. runGuarded must call
// this before it moves the store into the world's configuration.
void applyDisplayOptions(const Options& o, engine::SettingsStore& store) {
    // Tests for presence, so "--quality auto", stored as 0, is still written and replaces an
    // earlier high or low.
    if (o.quality) engine::display::saveQuality(store, static_cast<engine::display::Quality>(*o.quality));
    if (o.frameRate) engine::display::saveFrameRate(store, *o.frameRate);
}

}  // namespace app
