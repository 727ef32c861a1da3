#pragma once
// --record FILE: writes what a run is fed (pointer, keys, focus, screen size) frame by frame as a
// scenario script that replays the run exactly (docs/scenario-format.md, "Recorded runs").
#include <cstdint>
#include <fstream>
#include <string>

#include "platform/scene/world.h"

namespace app {

class ScriptRecorder final : public engine::FrameObserver {
public:
    /// Opens `path` for writing; false (with `error` set) when it cannot be written.
    bool open(const std::string& path, std::string& error);
    /// Writes the run's settings and the saved settings as they are before the first scene loads.
    void begin(engine::World& world, uint64_t seed, int fps, const std::string& firstScene);
    /// Writes the frames not written yet; the file is whole after this.
    void finish();
    /// A run that ends by an exception still leaves a whole file.
    ~ScriptRecorder();

    void frameBegins(engine::World& world) override;

private:
    void flushFrames();
    std::ofstream out_;
    std::string path_;
    int64_t framesPending_ = 0;  // frames that were fed nothing since the last written line
    engine::Vec2 screen_{0, 0};  // the window size last written
    bool failed_ = false;
};

}  // namespace app
