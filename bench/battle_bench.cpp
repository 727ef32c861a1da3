// Battle figures (docs/PERFORMANCE.md, "battle" and "start-up"):
//   - BM_Duel/N: a whole headless duel against enemy template N (0..3) with the autoplay bot
//     fighting, from the first battle frame to the decision: simulated frames per second, the
//     nanoseconds of game and engine work per frame (World::step only; the bot's own look and
//     gesture is reported apart), and heap allocations in steady battle frames (a counting
//     allocator, bench/alloc_counter.h; steady = from 2 s after the start to the frame before the
//     decision, less the frames that write the save, counted apart as saving_frames).
//   - BM_FirstTitleFrame: a new World, the title scene loaded and its first frame run.
//   - BM_FirstBattleFrame: the battle scene loaded (from the stage selection) and its first frame:
//     in a new world, in one that had a battle, and at the end of the quickest way through the
//     menus (which read the battle ahead), with the dearest menu frame on that way.
//   - BM_ProcessToFirstTitleFrame: `sword-duel --headless --seconds 0.0167` as a child process
//     (start, one title frame, exit), wall time.
//   - BM_WholeRunPeakMemory: `sword-duel --headless --autoplay` from a fresh save to the last
//     stage as a child process: its peak resident memory (getrusage of the child) and frames per
//     second.
// SD_BENCH_ALLOC_TRACE=1 prints where steady battle frames allocate (binary+offset, for addr2line).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "alloc_counter.h"
#include "alloc_trace.h"
#include "app/autoplay.h"
#include "combat/game_manager.h"
#include "platform/base/log.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"



namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string assetsDir() {
    if (const char* env = std::getenv("SD_ASSETS_DIR"); env && *env) return env;
    return std::string(SD_SOURCE_DIR) + "/assets";
}

// The game binary built beside the benchmarks (build/bench/.. /sword-duel).
std::string gameBinary() { return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "sword-duel").string(); }

// This thread's CPU time: what a frame cost itself, whatever else the machine runs meanwhile.
double threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// A battle scene with the bot fighting in it.
struct Battle {
    explicit Battle(int enemy, uint64_t seed) {
        engine::Log::instance().clear();
        logCursor = engine::Log::instance().cursor();
        engine::WorldConfig config;
        config.assetsDir = assetsDir();
        config.seed = seed;
        world = std::make_unique<engine::World>(std::move(config));
        world->store().setInt("IndexEnemy", enemy);
        world->store().setText("CurrentStageName", "Stage1");
        app::AutoplaySettings settings;
        settings.seed = seed;
        bot = std::make_unique<app::Autoplay>(*world, settings, sink);
        if (!world->loadSceneNow("Match")) throw std::runtime_error("the battle scene cannot be loaded");
    }
    bool decided() const { return GameManager::instance && GameManager::instance->isEnd; }
    /// Folds the log lines written since the last call into the duel's digest.
    void digestLog() {
        engine::Log::instance().read(logCursor, [this](const engine::LogLine& l) {
            auto mix = [this](unsigned char c) { digest = (digest ^ c) * 1099511628211ull; };
            mix(l.level == engine::LogLevel::Error ? 'E' : 'L');
            for (char c : l.text) mix(static_cast<unsigned char>(c));
            mix('\n');
            ++logLines;
        });
    }
    std::ostringstream sink;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<app::Autoplay> bot;
    engine::LogCursor logCursor;
    uint64_t digest = 14695981039346656037ull;  // FNV-1a over every log line of the duel
    long logLines = 0;
};

// What a duel came to: its frame count and a digest of its whole log. The same seed must give the
// same outcome whatever the engine does to be faster; bench/duel_outcomes.txt keeps them.
struct DuelOutcome {
    int enemy = 0;
    uint64_t seed = 0;
    long frames = 0;
    long logLines = 0;
    uint64_t digest = 0;
    friend bool operator==(const DuelOutcome&, const DuelOutcome&) = default;
};

std::string outcomesFile() { return std::string(SD_SOURCE_DIR) + "/bench/duel_outcomes.txt"; }

std::string formatOutcome(const DuelOutcome& o) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "enemy=%d seed=%llu frames=%ld loglines=%ld digest=%016llx", o.enemy,
                  static_cast<unsigned long long>(o.seed), o.frames, o.logLines, static_cast<unsigned long long>(o.digest));
    return buf;
}

std::vector<DuelOutcome> readOutcomes() {
    std::vector<DuelOutcome> all;
    std::FILE* f = std::fopen(outcomesFile().c_str(), "r");
    if (!f) return all;
    DuelOutcome o;
    unsigned long long seed = 0, digest = 0;
    while (std::fscanf(f, " enemy=%d seed=%llu frames=%ld loglines=%ld digest=%llx", &o.enemy, &seed, &o.frames, &o.logLines,
                       &digest) == 5) {
        o.seed = seed;
        o.digest = digest;
        all.push_back(o);
    }
    std::fclose(f);
    return all;
}

// Empty when `o` matches the recorded outcome of its enemy and seed (or none is recorded), else why not.
std::string checkOutcome(const DuelOutcome& o) {
    static const std::vector<DuelOutcome> recorded = readOutcomes();
    for (const DuelOutcome& r : recorded)
        if (r.enemy == o.enemy && r.seed == o.seed)
            return r == o ? std::string() : "duel outcome changed: recorded " + formatOutcome(r) + ", now " + formatOutcome(o);
    return {};
}

// Steady frames: from 2 s after the start to the frame before the decision, less those that save.
struct DuelFigures {
    DuelOutcome outcome;
    double stepSeconds = 0, botSeconds = 0, firstFrameSeconds = 0;
    long steadyAllocs = 0, botAllocs = 0, allocatingFrames = 0, maxAllocs = 0, savingFrames = 0;
    std::vector<double> steadyNs;  // each steady frame's World::step, in nanoseconds
};

std::optional<DuelFigures> playDuel(int enemy, uint64_t seed, bool trace) {
    auto owned = std::make_unique<Battle>(enemy, seed);
    Battle& battle = *owned;
    DuelFigures d;
    d.outcome.enemy = enemy;
    d.outcome.seed = seed;
    d.steadyNs.reserve(200000);
    const long steadyFrom = std::lround(2.0 / battle.world->fixedDelta());
    for (long f = 0; !battle.decided(); ++f) {
        if (f > 200000) return std::nullopt;
        const long botBefore = benchalloc::count();
        auto t0 = Clock::now();
        battle.bot->tick();
        auto t1 = Clock::now();
        const long before = benchalloc::count();
        if (f >= steadyFrom) d.botAllocs += before - botBefore;
        const uint64_t writesBefore = battle.world->store().writes();
        if (trace) benchtrace::begin();
        battle.world->step();
        const long allocs = benchalloc::count() - before;
        // A frame that writes the save (the tutorial done, the outcome) is a save, not a steady frame.
        const bool saved = battle.world->store().writes() != writesBefore;
        const bool steady = f >= steadyFrom && !battle.decided() && !saved;
        if (trace) benchtrace::end(steady);
        auto t2 = Clock::now();
        battle.digestLog();
        const double stepSeconds = std::chrono::duration<double>(t2 - t1).count();
        d.botSeconds += std::chrono::duration<double>(t1 - t0).count();
        d.stepSeconds += stepSeconds;
        if (f == 0) d.firstFrameSeconds = stepSeconds;
        ++d.outcome.frames;
        d.savingFrames += f >= steadyFrom && saved;
        if (steady) {
            d.steadyNs.push_back(stepSeconds * 1e9);
            d.steadyAllocs += allocs;
            d.allocatingFrames += allocs > 0;
            d.maxAllocs = std::max(d.maxAllocs, allocs);
        }
    }
    d.outcome.logLines = battle.logLines;
    d.outcome.digest = battle.digest;
    return d;
}

double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    const size_t k = std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// Duels of the enemies in [firstEnemy, lastEnemy], seeds 1, 2, 3, ... (one per iteration and enemy).
void runDuels(benchmark::State& state, int firstEnemy, int lastEnemy) {
    const bool trace = std::getenv("SD_BENCH_ALLOC_TRACE") != nullptr;
    double stepSeconds = 0, botSeconds = 0;
    long frames = 0, steadyAllocs = 0, botAllocs = 0, allocatingFrames = 0, maxAllocs = 0, savingFrames = 0, duels = 0;
    std::vector<double> steadyNs, firstFrameNs;
    uint64_t seed = 1;
    for (auto _ : state) {
        for (int enemy = firstEnemy; enemy <= lastEnemy; ++enemy) {
            std::optional<DuelFigures> d = playDuel(enemy, seed, trace);
            if (!d) {
                state.SkipWithError("the duel did not end");
                return;
            }
            if (std::string why = checkOutcome(d->outcome); !why.empty()) {
                state.SkipWithError(why.c_str());
                return;
            }
            stepSeconds += d->stepSeconds;
            botSeconds += d->botSeconds;
            frames += d->outcome.frames;
            steadyAllocs += d->steadyAllocs;
            botAllocs += d->botAllocs;
            allocatingFrames += d->allocatingFrames;
            maxAllocs = std::max(maxAllocs, d->maxAllocs);
            savingFrames += d->savingFrames;
            steadyNs.insert(steadyNs.end(), d->steadyNs.begin(), d->steadyNs.end());
            firstFrameNs.push_back(d->firstFrameSeconds * 1e9);
            ++duels;
        }
        ++seed;
    }
    const double steadyFrames = static_cast<double>(steadyNs.size());
    state.counters["duels"] = static_cast<double>(duels);
    state.counters["frames_per_duel"] = static_cast<double>(frames) / static_cast<double>(duels);
    state.counters["sim_frames_per_s"] = static_cast<double>(frames) / (stepSeconds + botSeconds);
    state.counters["step_ns_per_frame"] = 1e9 * stepSeconds / static_cast<double>(frames);
    state.counters["bot_ns_per_frame"] = 1e9 * botSeconds / static_cast<double>(frames);
    state.counters["steady_median_ns"] = percentile(steadyNs, 0.5);
    state.counters["steady_p99_ns"] = percentile(steadyNs, 0.99);
    state.counters["first_frame_median_ns"] = percentile(firstFrameNs, 0.5);
    state.counters["allocs_per_steady_frame"] = static_cast<double>(steadyAllocs) / steadyFrames;
    state.counters["allocating_frames_pct"] = 100.0 * static_cast<double>(allocatingFrames) / steadyFrames;
    state.counters["max_allocs_in_a_frame"] = static_cast<double>(maxAllocs);
    state.counters["bot_allocs"] = static_cast<double>(botAllocs);
    state.counters["saving_frames"] = static_cast<double>(savingFrames);
    if (trace) benchtrace::print();
    if (steadyAllocs != 0 && std::getenv("SD_BENCH_ALLOW_ALLOC") == nullptr)
        state.SkipWithError("heap allocations in steady battle frames");
}

void BM_Duel(benchmark::State& state) {
    const int enemy = static_cast<int>(state.range(0));
    runDuels(state, enemy, enemy);
}
BENCHMARK(BM_Duel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every enemy at seeds 1..3: twelve duels, for the steady frame's median and p99 over all of them.
void BM_AllDuels(benchmark::State& state) { runDuels(state, 0, 3); }
BENCHMARK(BM_AllDuels)->Unit(benchmark::kMillisecond)->Iterations(3);

// `battle_bench --duel-outcomes` prints the outcome of every enemy's duel at seeds 1..3 (the
// contents of bench/duel_outcomes.txt) and exits.
int printOutcomes() {
    for (uint64_t seed = 1; seed <= 3; ++seed)
        for (int enemy = 0; enemy <= 3; ++enemy) {
            std::optional<DuelFigures> d = playDuel(enemy, seed, false);
            if (!d) {
                std::fprintf(stderr, "enemy %d seed %llu: the duel did not end\n", enemy, static_cast<unsigned long long>(seed));
                return 1;
            }
            std::printf("%s\n", formatOutcome(d->outcome).c_str());
        }
    return 0;
}

void BM_FirstTitleFrame(benchmark::State& state) {
    for (auto _ : state) {
        engine::Log::instance().clear();
        engine::WorldConfig config;
        config.assetsDir = assetsDir();
        auto world = std::make_unique<engine::World>(std::move(config));
        if (!world->loadSceneNow("Title")) state.SkipWithError("the title scene cannot be loaded");
        world->step();
        state.PauseTiming();  // teardown
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstTitleFrame)->Unit(benchmark::kMillisecond);

void BM_FirstBattleFrame(benchmark::State& state) {
    // state.range(0): 0 = a new world, nothing read before: the stage selection's first frame
    // and then the battle; 1 = the battle's assets already loaded once in this world (a later
    // battle); 2 = the way a player comes, as fast as one can: the title (whose play button
    // loads the main menu at once), the main menu and the stage selection for the 0.4 s of
    // their fades to black each, while the menus read the battle ahead (their "prepare" list).
    const int mode = static_cast<int>(state.range(0));
    constexpr int kFadeFrames = 24;  // a menu's fade to black after a tap (speedFade 2.5) at 60 fps
    double menuFrameMaxNs = 0, menuFrameMaxCpuNs = 0;
    long preparingFrames = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Log::instance().clear();
        engine::WorldConfig config;
        config.assetsDir = assetsDir();
        auto world = std::make_unique<engine::World>(std::move(config));
        auto menuFrames = [&](int frames) {
            for (int i = 0; i < frames; ++i) {
                const bool preparing = world->preparing();
                const double cpu0 = threadCpuNs();
                auto t0 = Clock::now();
                world->step();
                menuFrameMaxNs = std::max(menuFrameMaxNs, std::chrono::duration<double, std::nano>(Clock::now() - t0).count());
                menuFrameMaxCpuNs = std::max(menuFrameMaxCpuNs, threadCpuNs() - cpu0);
                preparingFrames += preparing;
            }
        };
        if (mode == 1) {
            world->loadSceneNow("Match");
            world->step();
        }
        if (mode == 2) {
            world->loadSceneNow("Title");
            menuFrames(1);
            world->loadSceneNow("Mainmenu");
            menuFrames(kFadeFrames);
            world->loadSceneNow("GameScene");
            menuFrames(kFadeFrames - 1);
        } else {
            world->loadSceneNow("GameScene");
            world->step();
        }
        world->loadScene("Match");  // what a stage button's fade ends with
        state.ResumeTiming();
        world->step();  // the stage selection's last frame: the load happens in its late phase
        world->step();  // the battle's first frame
        state.PauseTiming();
        if (!GameManager::instance) state.SkipWithError("no battle started");
        ++runs;
        world.reset();
        state.ResumeTiming();
    }
    if (mode == 2) {
        state.counters["menu_frame_max_ms"] = menuFrameMaxNs / 1e6;
        state.counters["menu_frame_max_cpu_ms"] = menuFrameMaxCpuNs / 1e6;  // the thread's own time: load-proof
        state.counters["preparing_frames"] = static_cast<double>(preparingFrames) / static_cast<double>(std::max(runs, 1L));
    }
}
BENCHMARK(BM_FirstBattleFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

struct Child {
    int status = -1;
    rusage usage{};
    double wallSeconds = 0;
    std::string out;  // its standard output
};

Child runChild(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Child c;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return c;
    auto t0 = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        if (!freopen("/dev/null", "w", stderr)) _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    char buf[4096];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) c.out.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    wait4(pid, &c.status, 0, &c.usage);
    c.wallSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    return c;
}

std::string tempSave(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("sd-battle-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    return (dir / name).string();
}

void BM_ProcessToFirstTitleFrame(benchmark::State& state) {
    const std::string save = tempSave("title.db");
    const std::vector<std::string> args = {gameBinary(), "--headless", "--quiet", "--seconds", "0.0167",
                                           "--save", save, "--fresh-save", "--assets", assetsDir()};
    for (auto _ : state) {
        Child c = runChild(args);
        state.SetIterationTime(c.wallSeconds);
        if (c.status != 0) state.SkipWithError("sword-duel failed");
    }
}
BENCHMARK(BM_ProcessToFirstTitleFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_WholeRunPeakMemory(benchmark::State& state) {
    const std::string save = tempSave("run.db");
    long maxRssKiB = 0;
    double wall = 0, frameSeconds = 0;
    for (auto _ : state) {
        Child c = runChild({gameBinary(), "--headless", "--quiet", "--autoplay", "--save", save, "--fresh-save", "--assets",
                            assetsDir()});
        state.SetIterationTime(c.wallSeconds);
        std::optional<app::BotLine> end;
        std::istringstream lines(c.out);
        for (std::string line; std::getline(lines, line);)
            if (auto l = app::parseBotLine(line); l && l->kind == "end") end = l;
        if (c.status != 0 || !end || end->fields["reason"] != "passed") {
            state.SkipWithError("sword-duel --autoplay did not pass the stage table");
            return;
        }
        maxRssKiB = std::max(maxRssKiB, c.usage.ru_maxrss);
        wall += c.wallSeconds;
        frameSeconds += std::stod(end->fields["seconds"]);
    }
    state.counters["peak_rss_MiB"] = static_cast<double>(maxRssKiB) / 1024.0;
    state.counters["frame_time_s"] = frameSeconds / static_cast<double>(state.iterations());
    state.counters["sim_frames_per_s"] = frameSeconds * 60 / wall;
}
BENCHMARK(BM_WholeRunPeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--duel-outcomes") return printOutcomes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
