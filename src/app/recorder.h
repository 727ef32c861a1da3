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
    /// Opens `path` for writing; false (with `error` set) when it cannot be written, is a link or
    /// no regular file, or is the save at `savePath` or one of the save's own files.
    bool open(const std::string& path, const std::string& savePath, std::string& error);
    /// Writes the run's settings and the saved settings as they are before the first scene loads.
    void begin(engine::World& world, uint64_t seed, int fps, const std::string& firstScene);
    /// Writes the frames not written yet; the file is whole after this.
    void finish();
    /// A run that ends by an exception still leaves a whole file.
    ~ScriptRecorder();

    void frameBegins(engine::World& world) override;

private:
    void flushFrames();
    /// Writes chunk_ if the script stays within the limit a script may have; else stops the
    /// recording there with one line.
    bool emit();
    std::ofstream out_;
    std::string path_;
    int64_t framesPending_ = 0;  // frames that were fed nothing since the last written line
    engine::Vec2 screen_{0, 0};  // the window size last written
    bool failed_ = false;
    bool stopped_ = false;   // the limit was reached: nothing more is written
    size_t written_ = 0;     // bytes written so far
    std::string chunk_;      // the lines about to be written, storage reused
};

}  // namespace app
