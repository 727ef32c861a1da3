// Menu figures (docs/PERFORMANCE.md, "Menus and shop"): heap allocations and the cost of the
// frames of the screens around the battle, counted by the same allocator as the battle's
// (bench/alloc_counter.h sees malloc, so operator new and SQLite are both counted).
//   - BM_IdleMenu/N: the title (0), the main menu (1), the stage selection (2) and the shop (3),
//     each reached as a player reaches it (the title first, which seeds a new player's items),
//     left idle. Steady frames: from 1 s after the scene loaded (its fade in, its tweens' first
//     steps) for 3 s, less the frames in which the world still reads the battle ahead (a load),
//     writes the save or has ad traffic (the banner's retries: the shipped banner unit id is empty,
//     so its loads fail and it asks again, later each time); those are counted as other_frames.
//   - BM_ShopTryOn: the shop, tapping every item button in turn, one tap every 10 frames, each
//     tap a press and a release over the button as a finger makes it. A try-on reads the save
//     and dresses the preview, and writes nothing, so its frames count as steady: a player in the
//     shop spends most of its frames doing it. A purchase writes the save (a durable write of its
//     own) and is not part of it.
// SD_BENCH_ALLOC_TRACE=1 prints where the steady frames allocate (binary+offset, for addr2line);
// SD_BENCH_ALLOW_ALLOC=1 reports instead of failing when a steady frame allocates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "alloc_trace.h"
#include "platform/systems/ads.h"
#include "platform/base/log.h"
#include "platform/systems/ui.h"
#include "platform/scene/world.h"
#include "platform/store/settings_store.h"
#include "progress/item_object.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string assetsDir() {
    if (const char* env = std::getenv("SD_ASSETS_DIR"); env && *env) return env;
    return std::string(SD_SOURCE_DIR) + "/assets";
}

const char* const kScenes[] = {"Title", "Mainmenu", "GameScene", "Shop"};

struct Figures {
    long frames = 0, allocs = 0, allocatingFrames = 0, maxAllocs = 0;
    long ignored = 0;  // frames that read ahead, saved or had ad traffic
    std::vector<double> ns;
    void add(long a, double n) {
        ++frames;
        allocs += a;
        allocatingFrames += a > 0;
        maxAllocs = std::max(maxAllocs, a);
        ns.push_back(n);
    }
};

std::unique_ptr<engine::World> worldAt(const char* scene) {
    engine::Log::instance().clear();
    engine::WorldConfig config;
    config.assetsDir = assetsDir();
    auto world = std::make_unique<engine::World>(std::move(config));
    // The title seeds a new player's items; every other screen is reached after it.
    world->loadSceneNow("Title");
    world->step();
    if (std::string(scene) != "Title") world->loadSceneNow(scene);
    return world;
}

// Runs `frames` frames, counting those that are steady: nothing read ahead, the save unwritten, no
// ad traffic (a request to the ad network or its answer: the SDK's work, as a save is the store's).
void countFrames(engine::World& world, int frames, Figures& f, bool trace, const std::function<void(int)>& before = {}) {
    for (int i = 0; i < frames; ++i) {
        if (before) before(i);
        const bool loading = world.preparing();
        const uint64_t writes = world.store().writes();
        const uint64_t ads = world.system<engine::AdSystem>().traffic();
        const long a0 = benchalloc::count();
        if (trace) benchtrace::begin();
        auto t0 = Clock::now();
        world.step();
        const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
        const long allocs = benchalloc::count() - a0;
        const bool steady = !loading && world.store().writes() == writes && world.system<engine::AdSystem>().traffic() == ads;
        f.ignored += !steady;
        if (trace) benchtrace::end(steady);
        if (steady) f.add(allocs, ns);
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void report(benchmark::State& state, const Figures& f, bool trace) {
    state.counters["steady_frames"] = static_cast<double>(f.frames);
    state.counters["other_frames"] = static_cast<double>(f.ignored);
    state.counters["allocs_per_steady_frame"] = f.frames ? static_cast<double>(f.allocs) / static_cast<double>(f.frames) : 0;
    state.counters["allocating_frames_pct"] = f.frames ? 100.0 * static_cast<double>(f.allocatingFrames) / static_cast<double>(f.frames) : 0;
    state.counters["max_allocs_in_a_frame"] = static_cast<double>(f.maxAllocs);
    state.counters["steady_median_ns"] = median(f.ns);
    if (trace) benchtrace::print();
    if (f.allocs != 0 && std::getenv("SD_BENCH_ALLOW_ALLOC") == nullptr) state.SkipWithError("heap allocations in steady menu frames");
}

void BM_IdleMenu(benchmark::State& state) {
    const char* scene = kScenes[state.range(0)];
    const bool trace = std::getenv("SD_BENCH_ALLOC_TRACE") != nullptr;
    Figures f;
    for (auto _ : state) {
        auto world = worldAt(scene);
        const int second = static_cast<int>(std::lround(1.0 / world->fixedDelta()));
        Figures warmUp;
        countFrames(*world, second, warmUp, false);
        countFrames(*world, 3 * second, f, trace);
        if (world->activeSceneName() != scene) state.SkipWithError("the screen left by itself");
    }
    report(state, f, trace);
}
BENCHMARK(BM_IdleMenu)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShopTryOn(benchmark::State& state) {
    const bool trace = std::getenv("SD_BENCH_ALLOC_TRACE") != nullptr;
    Figures f;
    long taps = 0;
    for (auto _ : state) {
        auto world = worldAt("Shop");
        const int second = static_cast<int>(std::lround(1.0 / world->fixedDelta()));
        Figures warmUp;
        countFrames(*world, second, warmUp, false);
        std::vector<ItemObject*> items;
        world->findAll(items, /*includeInactive=*/true);
        std::vector<engine::ObjectId> buttons;
        for (ItemObject* item : items) buttons.push_back(item->gameObject().id());
        // Each item's group tab is not tapped: a hidden item's button is tapped through its
        // operation, as its tab would show it first; shown ones are tapped where they are drawn.
        auto tap = [&](int frame) {
            if (frame % 10 != 0 || buttons.empty()) return;
            engine::GameObject* button = world->get(buttons[static_cast<size_t>(frame / 10) % buttons.size()]);
            if (!button) return;
            ++taps;
            if (button->activeInHierarchy()) {
                const engine::ScreenRect r = world->system<engine::UiSystem>().screenRect(*button);
                const engine::Vec2 at(r.x + r.width / 2, r.y + r.height / 2);
                world->input().pointerDown(at);
                world->input().pointerUp(at);
            } else {
                engine::sendMessage(*button, "SelectItem");
            }
        };
        countFrames(*world, 6 * second, f, trace, tap);
        if (world->activeSceneName() != "Shop") state.SkipWithError("the shop was left");
    }
    state.counters["taps"] = static_cast<double>(taps);
    report(state, f, trace);
}
BENCHMARK(BM_ShopTryOn)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
