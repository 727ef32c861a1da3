// The engine's costs for N objects, each with a per-frame component doing a little arithmetic and
// a routine that waits for the next frame in a loop:
//   - BM_EngineFrame/N: nanoseconds per object-frame and heap allocations per steady frame (a
//     counting allocator, alloc_counter.h);
//   - BM_Floor/N: the same workload with no engine (floor.h: one virtual update and one coroutine
//     resume per object), run beside it; the summary after the table gives engine / floor per N;
//   - BM_EngineSetUp/N: making the N objects, their components and routines, and the first frame
//     that starts them;
//   - BM_EngineTearDown/N: destroying that world (every object, component and routine).
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "alloc_counter.h"
#include "floor.h"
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

void populate(engine::World& world, int n) {
    for (int i = 0; i < n; ++i) {
        auto& o = world.createObject("spinner");
        auto& s = o.addComponent<Spinner>();
        s.startRoutine(s.Tick());
    }
}

void perObjectFrame(benchmark::State& state, long frames, int n) {
    state.SetItemsProcessed(frames * n);
    state.counters["ns_per_object_frame"] =
        benchmark::Counter(static_cast<double>(frames * n), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EngineFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::World world;
    populate(world, n);
    for (int i = 0; i < 3; ++i) world.step();  // start phase and first resumes are not steady frames
    long allocsBefore = benchalloc::count();
    long frames = 0;
    for (auto _ : state) {
        world.step();
        ++frames;
    }
    long allocs = benchalloc::count() - allocsBefore;
    perObjectFrame(state, frames, n);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0;
    if (allocs != 0) state.SkipWithError("heap allocations in steady frames");
}
BENCHMARK(BM_EngineFrame)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_Floor(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    floorbench::Frame frame(n);
    for (int i = 0; i < 3; ++i) frame.step(1.0f / 60.0f);
    long frames = 0;
    for (auto _ : state) {
        frame.step(1.0f / 60.0f);
        ++frames;
    }
    perObjectFrame(state, frames, n);
}
BENCHMARK(BM_Floor)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// This thread's processor time: unlike the wall time, it leaves out the time other processes of a
// loaded machine take the core for.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The timed part of each iteration (the rest builds or frees the world around it): wall time as
// the benchmark's time, and the thread's processor time as cpu_ms.
struct Timed {
    double seconds = 0, cpuSeconds = 0;
    long iterations = 0;
    Clock::time_point start;
    double cpuStart = 0;
    void begin() {
        cpuStart = threadSeconds();
        start = Clock::now();
    }
    void end(benchmark::State& state) {
        const double s = secondsSince(start);
        cpuSeconds += threadSeconds() - cpuStart;
        state.SetIterationTime(s);
        seconds += s;
        ++iterations;
    }
    void report(benchmark::State& state, int n) const {
        if (!iterations) return;
        state.counters["ns_per_object"] = seconds / static_cast<double>(iterations) / n * 1e9;
        state.counters["cpu_ms"] = cpuSeconds / static_cast<double>(iterations) * 1e3;
    }
};

void BM_EngineSetUp(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Timed timed;
    for (auto _ : state) {
        auto world = std::make_unique<engine::World>();
        timed.begin();
        populate(*world, n);
        world->step();
        timed.end(state);
        world.reset();
    }
    timed.report(state, n);
}
BENCHMARK(BM_EngineSetUp)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_EngineTearDown(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Timed timed;
    for (auto _ : state) {
        auto world = std::make_unique<engine::World>();
        populate(*world, n);
        for (int i = 0; i < 3; ++i) world->step();
        timed.begin();
        world.reset();
        timed.end(state);
    }
    timed.report(state, n);
}
BENCHMARK(BM_EngineTearDown)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The console table, then for each N the engine's frame over the floor's (medians when the run
// has repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")) continue;
            const std::string name = r.run_name.function_name;
            if (name != "BM_EngineFrame" && name != "BM_Floor") continue;
            const auto it = r.counters.find("ns_per_object_frame");
            if (it != r.counters.end()) perObject_[r.run_name.args][name] = it->second.value;  // seconds
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [args, byName] : perObject_) {
            const auto engine = byName.find("BM_EngineFrame"), floor = byName.find("BM_Floor");
            if (engine == byName.end() || floor == byName.end() || floor->second <= 0) continue;
            std::printf("engine / floor at %s objects: %.2f (%.2f against %.2f ns per object-frame)\n", args.c_str(),
                        engine->second / floor->second, engine->second * 1e9, floor->second * 1e9);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> perObject_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
