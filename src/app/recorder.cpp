#include "app/recorder.h"

#include <cstdint>

#include "platform/scene/input.h"
#include "platform/base/log.h"
#include "platform/base/number_text.h"
#include "platform/store/settings_store.h"

namespace app {

namespace {

// Shortest text that reads back as the same float, so a replayed position is the recorded one
// (the same digits on every build: engine::formatFixed).
std::string number(float v) { return engine::formatFixed(v); }

// A key, scene name or text in the script's quoting: bare when it can be, else quoted with \" and
// \\ escaped. Line breaks cannot be written in a script.
bool canQuote(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }
std::string quoted(const std::string& s) {
    std::string q = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') q += '\\';
        q += c;
    }
    return q + '"';
}
std::string word(const std::string& s) {
    const bool bare = !s.empty() && s.find_first_of(" \t\"#") == std::string::npos;
    return bare ? s : quoted(s);
}

}  // namespace

bool ScriptRecorder::open(const std::string& path, std::string& error) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = "cannot write the recording " + path;
        return false;
    }
    path_ = path;
    return true;
}

void ScriptRecorder::begin(engine::World& world, uint64_t seed, int fps, const std::string& firstScene) {
    out_ << "# A recorded run of sword-duel: replay it with\n"
         << "#   sword-duel --script FILE --save NEW.db --fresh-save\n"
         << "seed " << seed << "\n"
         << "fps " << fps << "\n"
         << "start " << word(firstScene) << "\n";
    // What the save holds before the first scene loads is part of the run.
    for (const engine::SettingsStore::Entry& e : world.store().all()) {
        // A script sets texts without line breaks and 32-bit integers; the game reads any other
        // value as its default, so the replay without it runs the same.
        const char* unwritable = nullptr;
        if (!canQuote(e.key) || (e.isText && !canQuote(e.textValue))) unwritable = "holds a line break";
        else if (!e.hasValue) unwritable = "holds no value";
        else if (!e.isText && (e.intValue < INT32_MIN || e.intValue > INT32_MAX)) unwritable = "holds an integer beyond 32 bits";
        if (unwritable) {
            engine::logError("recording: the saved value \"" + e.key + "\" " + unwritable + " and is left out of " + path_);
            continue;
        }
        if (e.isText) out_ << "save text " << word(e.key) << " " << quoted(e.textValue) << "\n";
        else out_ << "save int " << word(e.key) << " " << e.intValue << "\n";
    }
    screen_ = world.input().windowSize();
    out_ << "screen " << number(screen_.x) << " " << number(screen_.y) << "\n";
    out_.flush();
    world.setFrameObserver(this);
}

void ScriptRecorder::flushFrames() {
    if (framesPending_ > 0) out_ << "frames " << framesPending_ << "\n";
    framesPending_ = 0;
}

void ScriptRecorder::frameBegins(engine::World& world) {
    const engine::Input& input = world.input();
    const auto events = input.pendingEvents();
    const bool resized = input.windowSize() != screen_;
    const bool pause = world.pauseRequestPending();
    if (events.empty() && !resized && !pause) {
        ++framesPending_;  // the usual frame: nothing is written
        return;
    }
    flushFrames();
    if (resized) {
        screen_ = input.windowSize();
        out_ << "screen " << number(screen_.x) << " " << number(screen_.y) << "\n";
    }
    using Kind = engine::Input::EventKind;
    for (const engine::Input::Event& e : events) {
        switch (e.kind) {
            case Kind::Down: out_ << "press " << number(e.position.x) << " " << number(e.position.y) << "\n"; break;
            case Kind::Move: out_ << "move " << number(e.position.x) << " " << number(e.position.y) << "\n"; break;
            case Kind::Up:
                // `release` lets go where the pointer last went: move there first.
                out_ << "move " << number(e.position.x) << " " << number(e.position.y) << "\nrelease\n";
                break;
            case Kind::KeyDown: out_ << "key " << word(e.key.data()) << " down\n"; break;
            case Kind::KeyUp: out_ << "key " << word(e.key.data()) << " up\n"; break;
            case Kind::PadDown: out_ << "pad " << word(e.key.data()) << " down\n"; break;
            case Kind::PadUp: out_ << "pad " << word(e.key.data()) << " up\n"; break;
            case Kind::Stick: out_ << "stick " << number(e.position.x) << " " << number(e.position.y) << "\n"; break;
        }
    }
    if (pause) out_ << "focus lost\n";
    framesPending_ = 1;  // this frame
    // Written as it happens, so that a run that ends badly still leaves its input behind.
    out_.flush();
    if (!out_ && !failed_) {
        failed_ = true;
        engine::logError("recording: cannot write " + path_);
    }
}

void ScriptRecorder::finish() {
    if (!out_.is_open()) return;
    flushFrames();
    out_.close();
    if (!out_ && !failed_) engine::logError("recording: cannot write " + path_);
}

ScriptRecorder::~ScriptRecorder() { finish(); }

}  // namespace app
