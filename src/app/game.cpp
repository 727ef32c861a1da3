#include "app/game.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <random>
#include <sstream>

#include "app/autoplay.h"
#include "app/recorder.h"
#include "app/build_info.h"
#include "app/content_check.h"
#include "app/options.h"
#include "app/scenario.h"
#include "app/shown_once.h"
#include "backend/headless/headless_backend.h"
#include "platform/base/log.h"
#include "platform/base/read_file.h"
#include "platform/base/text_escape.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"

namespace app {

namespace {

namespace fs = std::filesystem;

constexpr double kHeadlessCapSeconds = 600;
constexpr std::uintmax_t kLogRotateBytes = 1 << 20;

const char* levelPrefix(engine::LogLevel level) { return level == engine::LogLevel::Error ? "[error] " : "[log] "; }

// The log file beside the save file. Appends one write() per line, so several runs sharing the
// folder (parallel tests) interleave whole lines. A file past 1 MiB moves to sword-duel.log.1
// (replacing an older one), at start and whenever a running game's writes take it past that, so
// a long run keeps at most about 2 MiB of log on disk.
class LogFile {
public:
    explicit LogFile(fs::path path, std::uintmax_t rotateBytes = kLogRotateBytes)
        : path_(std::move(path)), rotateBytes_(rotateBytes) {
        std::error_code ec;
        if (fs::file_size(path_, ec) > rotateBytes_ && !ec) {
            fs::rename(path_, path_.string() + ".1", ec);
            if (ec) problem_ = "the log file " + path_.string() + " cannot be moved to " + path_.string() + ".1 (" + ec.message() + "); it is not written";
        }
        if (problem_.empty()) open();
    }
    ~LogFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    /// Why the file is not written, as one line ("" when it is).
    std::string problem() const {
        if (!problem_.empty() || fd_ >= 0) return problem_;
        return isLink_ ? "the log file " + path_.string() + " is a symbolic link; it is not written through it"
                       : "cannot write the log file " + path_.string();
    }
    /// Writes "<stamp> <prefix><text>" as one line; the line is built in a reused buffer.
    void write(std::string_view prefix, std::string_view text) {
        if (fd_ < 0) return;
        line_.clear();
        char stamp[32];
        line_.append(stamp, formatStamp(stamp, sizeof stamp));
        line_ += ' ';
        line_ += prefix;
        line_ += text;
        line_ += '\n';
        [[maybe_unused]] ssize_t n = ::write(fd_, line_.data(), line_.size());
        if (n > 0) written_ += static_cast<std::uintmax_t>(n);
        if (written_ > rotateBytes_) rotate();
    }

private:
    static size_t formatStamp(char* buf, size_t size) {
        std::time_t t = std::time(nullptr);
        std::tm tm{};
        localtime_r(&t, &tm);
        return std::strftime(buf, size, "%Y-%m-%d %H:%M:%S", &tm);
    }
    void open() {
        // Never through a link: the log could otherwise be pointed at any file the player can
        // write. Never waiting at the open: a FIFO there is opened without blocking, then refused.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        isLink_ = fd_ < 0 && errno == ELOOP;
        if (fd_ < 0 && errno == ENXIO) problem_ = "the log file " + path_.string() + " is not a regular file; it is not written";
        struct stat st{};
        if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
            ::close(fd_);
            fd_ = -1;
            problem_ = "the log file " + path_.string() + " is not a regular file; it is not written";
        }
        written_ = fd_ >= 0 ? static_cast<std::uintmax_t>(st.st_size) : 0;
    }
    // The file as this run sees it went past the limit (other runs may append to it too). When
    // the older log's place cannot be used, the file says so in a last line and is written no
    // more, rather than trying again at every line and growing without bound.
    void rotate() {
        std::error_code ec;
        fs::rename(path_, path_.string() + ".1", ec);
        if (ec) {
            const std::string last = "[error] the log cannot be moved to " + path_.string() + ".1 (" + ec.message() + "); it is written no more in this run\n";
            [[maybe_unused]] ssize_t n = ::write(fd_, last.data(), last.size());
            ::close(fd_);
            fd_ = -1;
            return;
        }
        ::close(fd_);
        open();
    }

    fs::path path_;
    std::uintmax_t rotateBytes_;
    int fd_ = -1;
    bool isLink_ = false;
    std::string problem_;
    std::uintmax_t written_ = 0;  // the file's size when opened plus what this run wrote since
    std::string line_;
};

// Installs the log's sinks for one run and removes them when the run ends. On the terminal each
// line appears once: log lines on standard output (unless quiet), error lines on standard error,
// so a terminal that shows both, or a file that takes both, has every line once. An error line
// that repeats word for word (a retry that fails the same way all run long) is shown the first
// time only; the log file keeps every line.
class LogOutput {
public:
    LogOutput(std::ostream& out, std::ostream& err, bool console, LogFile* file) {
        auto& log = engine::Log::instance();
        sink_ = log.addSink([this, &out, &err, console, file](const engine::LogLine& l) {
            if (l.level == engine::LogLevel::Error) {
                if (shownErrors_.first(l.text)) err << levelPrefix(l.level) << l.text << std::endl;
            } else if (console) {
                out << levelPrefix(l.level) << l.text << std::endl;
            }
            if (file) file->write(levelPrefix(l.level), l.text);
        });
    }
    ~LogOutput() { engine::Log::instance().removeSink(sink_); }
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

private:
    int sink_ = 0;
    ShownOnce shownErrors_;
};

// Frames until the application quits, the device closes, or `maxFrames` have run.
void runFrames(engine::World& world, engine::Backend& backend, int64_t maxFrames, std::ostream& out, bool quiet, bool capped) {
    int64_t frame = 0;
    for (; frame < maxFrames && !world.application().quitRequested(); ++frame)
        if (!backend.frame(world)) return;
    if (capped && frame >= maxFrames && !quiet)
        out << "sword-duel: stopped the " << backend.name() << " run after " << kHeadlessCapSeconds
            << " s of frame time (use --seconds or --script to choose)" << std::endl;
}

}  // namespace

namespace {

// Out of memory anywhere (the frame loop, a routine, a loader that catches what it throws) ends
// the run with one line instead of an abort or a half-working game: operator new calls this
// handler before it would throw. It writes with write(2) only, as the heap is gone; every saved
// value is on disk already.
class OutOfMemoryEnds {
public:
    OutOfMemoryEnds() : previous_(std::set_new_handler(&ended)) {}
    ~OutOfMemoryEnds() { std::set_new_handler(previous_); }
    OutOfMemoryEnds(const OutOfMemoryEnds&) = delete;
    OutOfMemoryEnds& operator=(const OutOfMemoryEnds&) = delete;
    [[noreturn]] static void ended() {
        static const char line[] = "sword-duel: out of memory\n";
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, line, sizeof line - 1);
        ::_exit(1);
    }

private:
    std::new_handler previous_;
};

int runGuarded(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, DesktopFactory desktop);

}  // namespace

int runGame(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, DesktopFactory desktop) {
    OutOfMemoryEnds guard;
    try {
        return runGuarded(args, out, err, desktop);
    } catch (const std::bad_alloc&) {
        OutOfMemoryEnds::ended();  // an allocation that failed without asking the handler
    }
}

namespace {

int runGuarded(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, DesktopFactory desktop) {
    Options o;
    std::string error;
    if (!parseOptions(args, o, error)) {
        err << "sword-duel: " << engine::escapeControl(error) << std::endl;
        return 2;
    }
    if (o.help) {
        out << usageText();
        return 0;
    }
    if (o.version) {
        out << versionLine() << std::endl;
        return 0;
    }

    // A bad script is refused before anything is touched.
    Script script;
    if (!o.script.empty()) {
        std::string text;
        if (!engine::readFileLimited(o.script, engine::file_limits::kScript, text, error)) {
            err << "sword-duel: cannot read the script " << engine::escapeControl(o.script) << ": it " << error << std::endl;
            return 2;
        }
        script = parseScript(text);
        for (const auto& e : script.errors)
            err << engine::escapeControl(o.script) << ":" << e.line << ": " << engine::escapeControl(e.message) << std::endl;
        if (!script.errors.empty()) return 2;
        // A recorded run says how it was run.
        if (script.settings.seed) o.seed = script.settings.seed;
        if (script.settings.fps) o.fps = *script.settings.fps;
        if (script.settings.firstScene) o.scene = *script.settings.firstScene;
    }

    // Like a bad option: refused before the save and the log are touched.
    if (!o.screenshot.empty() && !desktop) {
        err << "sword-duel: --screenshot needs a build with the desktop backend (SD_DESKTOP=ON)" << std::endl;
        return 2;
    }

    const std::string savePath = o.savePath.empty() ? defaultSavePath() : o.savePath;
    const std::string assetsDir = o.assetsDir.empty() ? defaultAssetsDir() : o.assetsDir;
    engine::Log::instance().clear();
    fs::path logDir = fs::path(savePath).parent_path();
    std::error_code ec;
    if (!logDir.empty()) fs::create_directories(logDir, ec);
    LogFile logFile(logDir / "sword-duel.log");
    if (!logFile.ok()) err << "sword-duel: " << logFile.problem() << std::endl;
    logFile.write("", "--- " + versionLine() + " started");
    LogOutput logOutput(out, err, !o.quiet && !o.checkContent, &logFile);

    if (o.checkContent) return runContentCheck(assetsDir);

    // The save before the window: a second game on the same save stops here, having touched nothing.
    std::unique_ptr<engine::SettingsStore> store;
    try {
        store = engine::SettingsStore::open(savePath, o.freshSave ? engine::SettingsStore::Start::Fresh : engine::SettingsStore::Start::AsSaved);
    } catch (const engine::StoreRefused& e) {
        err << "sword-duel: " << e.what() << std::endl;
        return 1;
    }

    try {
        engine::BackendOptions backendOptions;
        backendOptions.fps = o.fps;
        backendOptions.windowWidth = o.windowWidth;
        backendOptions.windowHeight = o.windowHeight;
        backendOptions.fullscreen = o.fullscreen;
        // The window the player left, unless the command line sets one or the run is scripted,
        // recorded or shot (those run the window they are given, and write no window keys).
        backendOptions.rememberWindow = !o.windowChosen && !o.fullscreen && o.script.empty() && o.record.empty() &&
                                        o.screenshot.empty();
        backendOptions.screenshotPath = o.screenshot;
        backendOptions.screenshotAt = o.screenshotAt.value_or(0);
        // A headless screenshot draws off screen: only the window is left out.
        backendOptions.offscreen = o.headless;
        backendOptions.fixedDelta = !o.record.empty() || !o.script.empty();
        const bool screenshot = !o.screenshot.empty();
        std::unique_ptr<engine::Backend> backend;
        std::string why;
        if ((!o.headless || screenshot) && desktop) backend = desktop(backendOptions, why);
        if (!backend && screenshot) {
            engine::logError("--screenshot: nothing can be drawn on this machine: " + why);
            return 1;
        }
        if (!backend) {
            // One line that says why there is no window; the run is then a headless one.
            if (!o.headless && desktop) engine::logError(why + ", so the game runs the headless runner");
            else if (!o.headless) engine::log("this build has no window, so the game runs the headless runner");
            backend = std::make_unique<headless::HeadlessBackend>(backendOptions);
        }
        bool isHeadless = std::string_view(backend->name()) == "headless";

        engine::WorldConfig config;
        config.assetsDir = assetsDir;
        applyDisplayOptions(o, *store);
        config.store = std::move(store);
        config.application = backend->createApplication();
        config.seed = o.seed ? *o.seed : ((isHeadless || screenshot) ? 1 : std::random_device{}());
        const uint64_t seed = config.seed;
        config.fps = o.fps;
        engine::World world(std::move(config));
        backend->attach(world);
        ScriptRecorder recorder;
        if (!o.record.empty()) {
            std::string recordError;
            if (!recorder.open(o.record, savePath, recordError)) {
                err << "sword-duel: " << recordError << std::endl;
                backend->detach(world);
                return 1;
            }
            recorder.begin(world, seed, o.fps, o.scene);
        }

        int code = 0;
        if (!o.script.empty()) {
            ScenarioOptions so;
            so.file = o.script;
            so.initialScene = o.scene;
            if (o.seconds) so.maxFrames = std::max<int64_t>(1, std::llround(*o.seconds * o.fps));
            code = runScenario(world, *backend, script, so, out, err);
        } else if (!world.loadSceneNow(o.scene)) {
            err << "sword-duel: the first scene \"" << o.scene << "\" cannot be loaded" << std::endl;
            code = 1;
        } else if (o.autoplay) {
            AutoplaySettings bot;
            bot.reaction = o.botReaction.value_or(bot.reaction);
            bot.accuracy = o.botAccuracy.value_or(bot.accuracy);
            bot.difficulty = o.botDifficulty.value_or(bot.difficulty);
            bot.onlyStage = o.botStage;
            bot.untilStage = o.botUntil;
            bot.seed = seed;
            int64_t cap = o.seconds ? std::llround(*o.seconds * o.fps)
                                    : (isHeadless ? std::llround(kHeadlessCapSeconds * o.fps) : INT64_MAX);
            code = runAutoplay(world, *backend, bot, cap, out, err);
        } else if (o.seconds) {
            runFrames(world, *backend, std::llround(*o.seconds * o.fps), out, o.quiet, false);
        } else {
            // A window runs until it is closed; headless runs stop at the cap.
            int64_t cap = isHeadless ? std::llround(kHeadlessCapSeconds * o.fps) : INT64_MAX;
            runFrames(world, *backend, cap, out, o.quiet, isHeadless);
        }
        if (code == 0 && !backend->finished()) code = 1;
        if (!o.record.empty()) {
            world.setFrameObserver(nullptr);
            recorder.finish();
        }
        backend->detach(world);
        return code;
    } catch (const std::exception& e) {
        err << "sword-duel: " << e.what() << std::endl;
        return 1;
    }
}

}  // namespace

int runGame(int argc, char** argv, DesktopFactory desktop) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return runGame(args, std::cout, std::cerr, desktop);
}

}  // namespace app
