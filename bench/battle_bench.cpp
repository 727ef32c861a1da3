// Battle figures (docs/PERFORMANCE.md, "battle" and "start-up"):
//   - BM_Duel/N: a whole headless duel against enemy template N (0..3) with the autoplay bot
//     fighting, from the first battle frame to the decision: simulated frames per second, the
//     nanoseconds of game and engine work per frame (World::step only; the bot's own look and
//     gesture is reported apart), and heap allocations in steady battle frames (a counting global
//     operator new; steady = from 2 s after the start to the frame before the decision).
//   - BM_FirstTitleFrame: a new World, the title scene loaded and its first frame run.
//   - BM_FirstBattleFrame: the battle scene loaded (from the stage selection) and its first frame.
//   - BM_ProcessToFirstTitleFrame: `sword-duel --headless --seconds 0.0167` as a child process
//     (start, one title frame, exit), wall time.
//   - BM_WholeRunPeakMemory: `sword-duel --headless --autoplay` from a fresh save to the last
//     stage as a child process: its peak resident memory (getrusage of the child) and frames per
//     second.
// SD_BENCH_ALLOC_TRACE=1 prints where steady battle frames allocate (binary+offset, for addr2line).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/resource.h>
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
#include <vector>

#include "alloc_counter.h"
#include "app/autoplay.h"
#include "combat/game_manager.h"
#include "platform/log.h"
#include "platform/world.h"

namespace {

// Allocation sites, gathered while tracing (SD_BENCH_ALLOC_TRACE).
bool g_tracing = false;
bool g_inTrace = false;
constexpr int kTraceDepth = 12;
struct Site {
    std::array<void*, kTraceDepth> frames{};
    int depth = 0;
    long count = 0;
};
std::array<Site, 256> g_sites;
int g_siteCount = 0;

void traceAllocation();
// The allocation hook: records a site unless the recording itself is allocating.
void traceUnlessTracing() {
    if (!g_inTrace) traceAllocation();
}

void traceAllocation() {
    g_inTrace = true;
    Site s;
    s.depth = backtrace(s.frames.data(), kTraceDepth);
    bool found = false;
    for (int i = 0; i < g_siteCount && !found; ++i)
        if (g_sites[static_cast<size_t>(i)].depth == s.depth && g_sites[static_cast<size_t>(i)].frames == s.frames) {
            ++g_sites[static_cast<size_t>(i)].count;
            found = true;
        }
    if (!found && g_siteCount < static_cast<int>(g_sites.size())) {
        s.count = 1;
        g_sites[static_cast<size_t>(g_siteCount++)] = s;
    }
    g_inTrace = false;
}

}  // namespace


namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string assetsDir() {
    if (const char* env = std::getenv("SD_ASSETS_DIR"); env && *env) return env;
    return std::string(SD_SOURCE_DIR) + "/assets";
}

// The game binary built beside the benchmarks (build/bench/.. /sword-duel).
std::string gameBinary() { return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "sword-duel").string(); }

void printSites() {
    std::sort(g_sites.begin(), g_sites.begin() + g_siteCount, [](const Site& a, const Site& b) { return a.count > b.count; });
    for (int i = 0; i < g_siteCount; ++i) {
        const Site& s = g_sites[static_cast<size_t>(i)];
        std::fprintf(stderr, "%ld allocations from:\n", s.count);
        for (int f = 3; f < s.depth; ++f) {  // skip traceAllocation, the counter's hook and operator new
            Dl_info info{};
            if (dladdr(s.frames[static_cast<size_t>(f)], &info) && info.dli_fname)
                std::fprintf(stderr, "  %s+0x%lx\n", info.dli_fname,
                             static_cast<unsigned long>(static_cast<char*>(s.frames[static_cast<size_t>(f)]) -
                                                        static_cast<char*>(info.dli_fbase)));
        }
    }
}

// A battle scene with the bot fighting in it.
struct Battle {
    explicit Battle(int enemy, uint64_t seed) {
        engine::Log::instance().clear();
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
    std::ostringstream sink;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<app::Autoplay> bot;
};

void BM_Duel(benchmark::State& state) {
    const int enemy = static_cast<int>(state.range(0));
    const bool trace = std::getenv("SD_BENCH_ALLOC_TRACE") != nullptr;
    double stepSeconds = 0, botSeconds = 0;
    long frames = 0, steadyFrames = 0, steadyAllocs = 0, botAllocs = 0, allocatingFrames = 0, maxAllocs = 0, duels = 0;
    uint64_t seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        auto owned = std::make_unique<Battle>(enemy, seed++);
        Battle& battle = *owned;
        state.ResumeTiming();
        const long steadyFrom = std::lround(2.0 / battle.world->fixedDelta());
        for (long f = 0; !battle.decided(); ++f) {
            if (f > 200000) {
                state.SkipWithError("the duel did not end");
                return;
            }
            const long botBefore = benchalloc::count();
            auto t0 = Clock::now();
            battle.bot->tick();
            auto t1 = Clock::now();
            const long before = benchalloc::count();
            if (f >= steadyFrom) botAllocs += before - botBefore;
            g_tracing = trace && f >= steadyFrom;
            benchalloc::onAllocation = g_tracing ? &traceUnlessTracing : nullptr;
            battle.world->step();
            g_tracing = false;
            benchalloc::onAllocation = nullptr;
            const long allocs = benchalloc::count() - before;
            auto t2 = Clock::now();
            botSeconds += std::chrono::duration<double>(t1 - t0).count();
            stepSeconds += std::chrono::duration<double>(t2 - t1).count();
            ++frames;
            if (f >= steadyFrom && !battle.decided()) {
                ++steadyFrames;
                steadyAllocs += allocs;
                allocatingFrames += allocs > 0;
                maxAllocs = std::max(maxAllocs, allocs);
            }
        }
        ++duels;
        state.PauseTiming();  // the scene's teardown is not battle work
        owned.reset();
        state.ResumeTiming();
    }
    state.counters["frames_per_duel"] = static_cast<double>(frames) / static_cast<double>(duels);
    state.counters["sim_frames_per_s"] = static_cast<double>(frames) / (stepSeconds + botSeconds);
    state.counters["step_ns_per_frame"] = 1e9 * stepSeconds / static_cast<double>(frames);
    state.counters["bot_ns_per_frame"] = 1e9 * botSeconds / static_cast<double>(frames);
    state.counters["allocs_per_steady_frame"] = static_cast<double>(steadyAllocs) / static_cast<double>(steadyFrames);
    state.counters["allocating_frames_pct"] = 100.0 * static_cast<double>(allocatingFrames) / static_cast<double>(steadyFrames);
    state.counters["max_allocs_in_a_frame"] = static_cast<double>(maxAllocs);
    state.counters["bot_allocs"] = static_cast<double>(botAllocs);
    if (trace) printSites();
}
BENCHMARK(BM_Duel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    // state.range(0): 1 = the battle's templates already loaded once in this world (a later battle).
    const bool warm = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::Log::instance().clear();
        engine::WorldConfig config;
        config.assetsDir = assetsDir();
        auto world = std::make_unique<engine::World>(std::move(config));
        if (warm) {
            world->loadSceneNow("Match");
            world->step();
        }
        world->loadSceneNow("GameScene");
        world->step();
        world->loadScene("Match");  // what a stage button's fade ends with
        state.ResumeTiming();
        world->step();  // the stage selection's last frame: the load happens in its late phase
        world->step();  // the battle's first frame
        state.PauseTiming();
        if (!GameManager::instance) state.SkipWithError("no battle started");
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstBattleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

BENCHMARK_MAIN();
