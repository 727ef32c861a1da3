// The engine's per-frame cost: N objects, each with a per-frame component doing a little
// arithmetic and a routine that waits for the next frame in a loop. Reports nanoseconds per
// object-frame and heap allocations per steady frame (a counting global operator new).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "platform/scene/component.h"
#include "platform/scene/world.h"


namespace {

class Spinner : public engine::Component {
public:
    float angle = 0;
    int ticks = 0;
    void update() override {
        angle += 90.0f * world().time().deltaTime;
        if (angle > 360.0f) angle -= 360.0f;
    }
    engine::Routine Tick() {
        for (;;) {
            ++ticks;
            co_await engine::nextFrame();
        }
    }
};

void BM_EngineFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::World world;
    for (int i = 0; i < n; ++i) {
        auto& o = world.createObject("spinner");
        auto& s = o.addComponent<Spinner>();
        s.startRoutine(s.Tick());
    }
    for (int i = 0; i < 3; ++i) world.step();  // start phase and first resumes are not steady frames
    long allocsBefore = benchalloc::count();
    long frames = 0;
    for (auto _ : state) {
        world.step();
        ++frames;
    }
    long allocs = benchalloc::count() - allocsBefore;
    state.SetItemsProcessed(frames * n);
    state.counters["ns_per_object_frame"] =
        benchmark::Counter(static_cast<double>(frames * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    if (allocs != 0) state.SkipWithError("heap allocations in steady frames");
}
BENCHMARK(BM_EngineFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
