// Drawing cost of the desktop renderer, off screen on this machine's OpenGL (llvmpipe without a
// GPU) at 1280 × 720: the shipped battle scene ("Match", fighters spawned, 3 s in), and a small
// battle-sized scene of its own (floor, props, two fighters of primitive parts, a HUD of bars,
// labels and buttons); the battle also with its 3D view at half scale. All at the "High" quality.
// Reports the time per drawn frame (glFinish included, so the software rasteriser's work counts;
// no display, so no pacing wait), the process's CPU time per frame (all threads), draw calls,
// triangles, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#ifdef SD_HAS_DESKTOP
#include <epoxy/gl.h>
#include <link.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "alloc_counter.h"
#include "backend/sdl/desktop_backend.h"
#include "platform/base/log.h"
#include "platform/store/display_settings.h"


namespace {

std::string part(const std::string& name, const std::string& primitive, const std::string& pos, const std::string& size,
                 const std::string& color) {
    return R"({"name": ")" + name + R"(", "position": )" + pos + R"(, "components": [{"type": "MeshRenderer", "primitive": ")" +
           primitive + R"(", "size": )" + size + R"(, "color": ")" + color + R"("}]})";
}

std::string fighter(const std::string& name, float z, float yaw, const std::string& color) {
    std::string parts = part("Hips", "box", "[0, 0.95, 0]", "[0.45, 0.25, 0.3]", color) + "," +
                        part("Torso", "box", "[0, 1.3, 0]", "[0.5, 0.5, 0.32]", color) + "," +
                        part("Head", "sphere", "[0, 1.75, 0]", "[0.3, 0.32, 0.3]", "#E0C0A0") + "," +
                        part("Helm", "capsule", "[0, 1.82, 0]", "[0.34, 0.3, 0.34]", "#909090") + "," +
                        part("ArmL", "capsule", "[-0.35, 1.3, 0]", "[0.14, 0.6, 0.14]", color) + "," +
                        part("ArmR", "capsule", "[0.35, 1.3, 0]", "[0.14, 0.6, 0.14]", color) + "," +
                        part("LegL", "capsule", "[-0.13, 0.45, 0]", "[0.17, 0.85, 0.17]", "#404040") + "," +
                        part("LegR", "capsule", "[0.13, 0.45, 0]", "[0.17, 0.85, 0.17]", "#404040") + "," +
                        part("Sword", "box", "[0.45, 1.2, 0.5]", "[0.05, 0.06, 1.0]", "#D0D8E0") + "," +
                        part("Hilt", "cylinder", "[0.45, 1.2, 0]", "[0.06, 0.2, 0.06]", "#6A4020") + "," +
                        part("Shield", "cylinder", "[-0.45, 1.25, 0.1]", "[0.5, 0.06, 0.5]", "#8A6A30");
    return R"({"name": ")" + name + R"(", "position": [0, 0, )" + std::to_string(z) + R"(], "rotation": [0, )" +
           std::to_string(yaw) + R"(, 0], "children": [)" + parts + "]}";
}

std::string image(const std::string& name, const std::string& anchor, const std::string& pos, const std::string& size,
                  const std::string& extra) {
    return R"({"name": ")" + name + R"(", "rect": {"anchorMin": )" + anchor + R"(, "anchorMax": )" + anchor +
           R"(, "anchoredPosition": )" + pos + R"(, "sizeDelta": )" + size + R"(}, "components": [)" + extra + "]}";
}

std::string battleScene() {
    std::string props;
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 0.785f;
        props += "," + part("Pillar" + std::to_string(i), "cylinder",
                            "[" + std::to_string(6 * std::cos(a)) + ", 1.5, " + std::to_string(6 * std::sin(a)) + "]",
                            "[0.8, 3, 0.8]", "#A09080");
    }
    std::string hud =
        image("BarPlayerBack", "[0, 1]", "[260, -40]", "[420, 36]", R"({"type": "Image", "color": "#202020"})") + "," +
        image("BarPlayer", "[0, 1]", "[260, -40]", "[410, 26]", R"({"type": "Image", "color": "#30C040", "fillAmount": 0.7})") + "," +
        image("BarEnemyBack", "[1, 1]", "[-260, -40]", "[420, 36]", R"({"type": "Image", "color": "#202020"})") + "," +
        image("BarEnemy", "[1, 1]", "[-260, -40]", "[410, 26]", R"({"type": "Image", "color": "#D03030", "fillAmount": 0.4})") + "," +
        image("HpPlayer", "[0, 1]", "[260, -80]", "[300, 40]", R"({"type": "Text", "text": "37/45", "fontSize": 30})") + "," +
        image("HpEnemy", "[1, 1]", "[-260, -80]", "[300, 40]", R"({"type": "Text", "text": "18/45", "fontSize": 30})") + "," +
        image("Block", "[0, 0]", "[120, 220]", "[120, 60]", R"({"type": "Text", "text": "3", "fontSize": 40})") + "," +
        image("EvadeLeft", "[0, 0]", "[120, 120]", "[160, 90]", R"({"type": "Image", "sprite": "button"})") + "," +
        image("EvadeRight", "[1, 0]", "[-120, 120]", "[160, 90]", R"({"type": "Image", "sprite": "button"})") + "," +
        image("Shield", "[1, 0]", "[-120, 240]", "[160, 90]", R"({"type": "Image", "sprite": "button_green"})") + "," +
        image("Cover", "[0.5, 0.5]", "[0, 0]", "[1280, 720]", R"({"type": "Image", "color": "#00000000"})");
    return std::string(R"({"objects": [
        {"name": "Camera", "position": [0.6, 2.4, -4.5], "rotation": [14, -4, 0],
         "components": [{"type": "Camera", "fieldOfView": 55, "backgroundColor": "#283848"}]},
        {"name": "Floor", "components": [{"type": "MeshRenderer", "size": [30, 0.2, 30], "offset": [0, -0.1, 0],
                                          "color": "#8A8070", "castShadows": false}]})") +
           props + "," + fighter("@Player", -1.2f, 0, "#3050A0") + "," + fighter("@Enemy", 1.2f, 180, "#A03030") + R"(,
        {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1280, 720]}], "children": [)" +
           hud + "]}]}";
}

// Mesa's GL driver allocates inside some draws (llvmpipe's vertex stage, per chunk of a large
// draw): that is the driver's bookkeeping, not the game's, so its own calls are not counted.
// The driver is the loaded Mesa DRI or gallium library; its code segments are left out.
void ignoreDriverAllocations() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name ? info->dlpi_name : "";
            if (!std::strstr(name, "_dri.so") && !std::strstr(name, "libgallium")) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& seg = info->dlpi_phdr[i];
                if (seg.p_type != PT_LOAD || !(seg.p_flags & PF_X)) continue;
                benchalloc::ignoredFrom = info->dlpi_addr + seg.p_vaddr;
                benchalloc::ignoredTo = info->dlpi_addr + seg.p_vaddr + seg.p_memsz;
                return 1;
            }
            return 0;
        },
        nullptr);
}

class DrawFixture {
public:
    /// The shipped scene `scene` of the game's assets ($SD_ASSETS_DIR, else the source tree's, so
    /// that two looks can be measured with one build), run `seconds` of fixed frames first.
    DrawFixture(const char* scene, double seconds) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        engine::BackendOptions options;
        options.offscreen = true;
        backend_ = std::make_unique<sdl::DesktopBackend>(options);
        std::string error;
        if (!backend_->open(error)) {
            error_ = error;
            return;
        }
        ignoreDriverAllocations();
        engine::WorldConfig cfg;
        const char* assets = std::getenv("SD_ASSETS_DIR");
        cfg.assetsDir = assets && *assets ? assets : std::string(SD_SOURCE_DIR) + "/assets";
        world_ = std::make_unique<engine::World>(std::move(cfg));
        // The full resolution: Auto would follow this loaded machine's frame times.
        engine::display::saveQuality(world_->store(), engine::display::Quality::High);
        backend_->attach(*world_);
        if (!world_->loadSceneNow(scene)) {
            error_ = std::string("the scene ") + scene + " does not load";
            return;
        }
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) world_->step();
        for (int i = 0; i < 3; ++i) backend_->draw(*world_);  // warm caches
    }
    DrawFixture() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        dir_ = std::filesystem::temp_directory_path() / ("sd-draw-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_ / "scenes");
        std::filesystem::create_directories(dir_ / "ui");
        std::ofstream(dir_ / "scenes" / "Battle.json") << battleScene();
        for (const char* pic : {"button", "button_green"})
            std::filesystem::copy_file(std::filesystem::path(SD_SOURCE_DIR) / "assets" / "ui" / (std::string(pic) + ".json"),
                                       dir_ / "ui" / (std::string(pic) + ".json"), std::filesystem::copy_options::overwrite_existing);
        engine::BackendOptions options;
        options.offscreen = true;
        backend_ = std::make_unique<sdl::DesktopBackend>(options);
        std::string error;
        if (!backend_->open(error)) {
            error_ = error;
            return;
        }
        ignoreDriverAllocations();
        engine::WorldConfig cfg;
        cfg.assetsDir = dir_.string();
        world_ = std::make_unique<engine::World>(std::move(cfg));
        engine::display::saveQuality(world_->store(), engine::display::Quality::High);
        backend_->attach(*world_);
        if (!world_->loadSceneNow("Battle")) error_ = "the bench scene does not load";
        for (int i = 0; i < 3 && error_.empty(); ++i) backend_->frame(*world_);  // warm caches
    }
    ~DrawFixture() {
        if (world_) backend_->detach(*world_);
        world_.reset();
        backend_.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    sdl::DesktopBackend& backend() { return *backend_; }
    engine::World& world() { return *world_; }
    const std::string& error() const { return error_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<sdl::DesktopBackend> backend_;
    std::unique_ptr<engine::World> world_;
    std::string error_;
};

// CPU time of the whole process so far (every thread: the software rasteriser's too), in ms. Per
// frame it is the drawing's work, which a loaded machine stretches far less than the wall time.
double processCpuMs() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) * 1e-3; };
    return ms(use.ru_utime) + ms(use.ru_stime);
}

// Runs `frame` once per iteration, waiting for the GPU each time, and reports the heap
// allocations per frame; a steady frame that allocates fails the benchmark.
template <class Frame>
void measureFrames(benchmark::State& state, Frame frame) {
    long allocations = 0;
    const double cpuBefore = processCpuMs();
    for (auto _ : state) {
        long before = benchalloc::count();
        frame();
        glFinish();
        allocations += benchalloc::count() - before;
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = (processCpuMs() - cpuBefore) / frames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
    if (allocations > 0) state.SkipWithError("a steady frame allocated");
}

void reportCounts(benchmark::State& state, const sdl::FrameStats& s) {
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["triangles"] = s.triangles;
    state.counters["meshes"] = s.meshes;
    state.counters["ui_quads"] = s.uiQuads;
    state.counters["rebakes"] = s.rebakes;
}

// The real battle: both fighters in their gear, the arena, the HUD.
void BM_DrawMatch(benchmark::State& state) {
    DrawFixture f("Match", 3.0);
    if (!f.error().empty()) {
        state.SkipWithError(f.error().c_str());
        return;
    }
    measureFrames(state, [&] { f.backend().draw(f.world()); });
    reportCounts(state, f.backend().lastFrameStats());
}
BENCHMARK(BM_DrawMatch)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same with the 3D view at half of each side, stretched under the full-resolution UI ("Low").
void BM_DrawMatchHalfScale(benchmark::State& state) {
    DrawFixture f("Match", 3.0);
    if (!f.error().empty()) {
        state.SkipWithError(f.error().c_str());
        return;
    }
    f.backend().forceRenderScale(0.5f);
    for (int i = 0; i < 3; ++i) f.backend().draw(f.world());  // the offscreen target made
    measureFrames(state, [&] { f.backend().draw(f.world()); });
    reportCounts(state, f.backend().lastFrameStats());
}
BENCHMARK(BM_DrawMatchHalfScale)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DrawBattleFrame(benchmark::State& state) {
    DrawFixture f;
    if (!f.error().empty()) {
        state.SkipWithError(f.error().c_str());
        return;
    }
    measureFrames(state, [&] { f.backend().draw(f.world()); });
    reportCounts(state, f.backend().lastFrameStats());
}
BENCHMARK(BM_DrawBattleFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A whole desktop frame: events, the world's step, drawing, presenting.
void BM_DesktopFrame(benchmark::State& state) {
    DrawFixture f;
    if (!f.error().empty()) {
        state.SkipWithError(f.error().c_str());
        return;
    }
    measureFrames(state, [&] { f.backend().frame(f.world()); });
}
BENCHMARK(BM_DesktopFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
#endif

BENCHMARK_MAIN();
