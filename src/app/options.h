#pragma once
// The command line of sword-duel.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class SettingsStore;
}

namespace app {

/// Bounds of the command line's values (docs/reliability.md): beyond them a run would practically
/// never end, or overflow the frame count.
inline constexpr int kMaxWindowSide = 7680;
inline constexpr int kMaxWindowPixels = 7680 * 4320;
inline constexpr int kMaxRunSeconds = 86400;        ///< --seconds, and every wait of a script: a day of frame time
inline constexpr int kMaxScreenshotSeconds = 3600;  ///< --at
inline constexpr int64_t kMaxScriptFrames = int64_t{kMaxRunSeconds} * 1000;  ///< a script's `frames N`: a day at 1000 fps

struct Options {
    bool headless = false;
    std::string scene = "Title";
    std::string savePath;   // empty: defaultSavePath()
    bool freshSave = false;
    std::string assetsDir;  // empty: defaultAssetsDir()
    std::optional<uint64_t> seed;
    int fps = 60;
    std::optional<double> seconds;
    std::string script;
    std::string record;  // --record FILE: the run's input as a scenario script (app/recorder.h)
    bool quiet = false;
    bool checkContent = false;
    bool version = false;
    bool help = false;
    int windowWidth = 1280, windowHeight = 720;  // --window WxH
    bool windowChosen = false;                    // --window was given
    bool fullscreen = false;
    std::string screenshot;  // --screenshot FILE.png: the frame at --at seconds (default 0)
    std::optional<double> screenshotAt;
    bool autoplay = false;               // --autoplay: the bot plays (app/autoplay.h)
    std::optional<double> botReaction;   // --bot-reaction S, default 0.15
    std::optional<double> botAccuracy;   // --bot-accuracy P, default 0.95
    // --quality auto|high|low, --frame-rate 60|30: the picture settings, saved as the settings
    // panel saves them (engine::display::Quality as an int; frames per second).
    std::optional<int> quality;
    std::optional<int> frameRate;
    std::optional<int> botDifficulty;    // --bot-difficulty easy|normal|hard, default normal (1)
    std::string botStage;                // --bot-stage NAME: only this stage, no shopping
    std::string botUntil;                // --bot-until NAME: stop once it is passed
};

/// Saves --quality and --frame-rate, where given, into `store`.
void applyDisplayOptions(const Options& o, engine::SettingsStore& store);

/// Parses the arguments after the program name. On a bad flag or value returns false and sets
/// `error` to a one-line message.
bool parseOptions(const std::vector<std::string>& args, Options& out, std::string& error);
/// $XDG_DATA_HOME/sword-duel/save.db, else ~/.local/share/sword-duel/save.db.
std::string defaultSavePath();
/// $SD_ASSETS_DIR, else the installed share/sword-duel/assets beside the binary, else ./assets
/// when it exists, else the source tree's assets.
std::string defaultAssetsDir();
/// One option as --help and the manual page show it.
struct OptionHelp {
    const char* flag;   ///< "--seed"
    const char* value;  ///< "N", or "" for a flag without a value
    const char* text;   ///< what it does: one paragraph, wrapped by whoever shows it
};
/// Every option, in the order --help lists them: the one table behind --help and the manual
/// page's synopsis and options (tools/make_manpage.cpp).
const std::vector<OptionHelp>& optionTable();
/// The --help text.
std::string usageText();

}  // namespace app
