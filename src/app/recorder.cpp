#include "app/recorder.h"

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <sstream>

#include "platform/scene/input.h"
#include "platform/base/log.h"
#include "platform/base/number_text.h"
#include "platform/base/read_file.h"
#include "platform/store/settings_store.h"
#include "platform/base/text_escape.h"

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

bool ScriptRecorder::open(const std::string& path, const std::string& savePath, std::string& error) {
    namespace fs = std::filesystem;
    // Never onto the save or a file that belongs to it, never through a link, never a FIFO or a
    // device: the recording is truncated and rewritten from its first line.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            error = "the recording " + path + " is a symbolic link; it is not written through it";
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            error = "the recording " + path + " is not a regular file";
            return false;
        }
    }
    std::error_code ec;
    const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    for (const char* suffix : {"", "-wal", "-shm", "-journal", ".lock", ".moving", ".moving.tmp"}) {
        const std::string own = savePath + suffix;
        std::error_code e1, e2;
        const bool same = (!ec && fs::weakly_canonical(fs::absolute(own, e1), e1) == target && !e1) || fs::equivalent(path, own, e2);
        if (same) {
            error = "the recording " + path + " would overwrite the save's file " + own + "; record to another file";
            return false;
        }
    }
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_) {
        error = "cannot write the recording " + path;
        return false;
    }
    path_ = path;
    return true;
}

bool ScriptRecorder::emit() {
    if (stopped_) return false;
    // Room is kept for the last "frames N" line, so that what is written stays a whole script
    // that the game can read back.
    constexpr size_t kLastLine = 32;
    if (written_ + chunk_.size() + kLastLine > engine::file_limits::kScript) {
        stopped_ = true;
        chunk_.clear();
        flushFrames();
        out_.flush();
        engine::logError("recording: " + path_ + " has reached the limit of a script (" + engine::byteSize(engine::file_limits::kScript) +
                         "); the rest of the run is not recorded");
        return false;
    }
    flushFrames();
    out_ << chunk_;
    written_ += chunk_.size();
    chunk_.clear();
    return true;
}

void ScriptRecorder::begin(engine::World& world, uint64_t seed, int fps, const std::string& firstScene) {
    chunk_ = "# A recorded run of sword-duel: replay it with\n"
             "#   sword-duel --script FILE --save NEW.db --fresh-save\n"
             "seed " + std::to_string(seed) + "\nfps " + std::to_string(fps) + "\nstart " + word(firstScene) + "\n";
    emit();
    // What the save holds before the first scene loads is part of the run.
    for (const engine::SettingsStore::Entry& e : world.store().all()) {
        // A script sets texts without line breaks and 32-bit integers; the game reads any other
        // value as its default, so the replay without it runs the same.
        const char* unwritable = nullptr;
        if (!canQuote(e.key) || (e.isText && !canQuote(e.textValue))) unwritable = "holds a line break";
        else if (!e.hasValue) unwritable = "holds no value";
        else if (!e.isText && (e.intValue < INT32_MIN || e.intValue > INT32_MAX)) unwritable = "holds an integer beyond 32 bits";
        if (unwritable) {
            engine::logError("recording: the saved value \"" + engine::shortenedText(e.key) + "\" " + unwritable + " and is left out of " + path_);
            continue;
        }
        if (e.isText) chunk_ = "save text " + word(e.key) + " " + quoted(e.textValue) + "\n";
        else chunk_ = "save int " + word(e.key) + " " + std::to_string(e.intValue) + "\n";
        emit();
    }
    screen_ = world.input().windowSize();
    chunk_ = "screen " + number(screen_.x) + " " + number(screen_.y) + "\n";
    emit();
    out_.flush();
    world.setFrameObserver(this);
}

void ScriptRecorder::flushFrames() {
    if (framesPending_ > 0) {
        const std::string line = "frames " + std::to_string(framesPending_) + "\n";
        out_ << line;
        written_ += line.size();
    }
    framesPending_ = 0;
}

void ScriptRecorder::frameBegins(engine::World& world) {
    if (stopped_) return;
    const engine::Input& input = world.input();
    const auto events = input.pendingEvents();
    const bool resized = input.windowSize() != screen_;
    const bool pause = world.pauseRequestPending();
    if (events.empty() && !resized && !pause) {
        ++framesPending_;  // the usual frame: nothing is written
        return;
    }
    // The frame's lines go out together, or not at all once the script would pass its limit.
    chunk_.clear();
    if (resized) {
        screen_ = input.windowSize();
        chunk_ += "screen " + number(screen_.x) + " " + number(screen_.y) + "\n";
    }
    using Kind = engine::Input::EventKind;
    for (const engine::Input::Event& e : events) {
        switch (e.kind) {
            case Kind::Down: chunk_ += "press " + number(e.position.x) + " " + number(e.position.y) + "\n"; break;
            case Kind::Move: chunk_ += "move " + number(e.position.x) + " " + number(e.position.y) + "\n"; break;
            case Kind::Up:
                // `release` lets go where the pointer last went: move there first.
                chunk_ += "move " + number(e.position.x) + " " + number(e.position.y) + "\nrelease\n";
                break;
            case Kind::KeyDown: chunk_ += std::string("key ") + word(e.key.data()) + " down\n"; break;
            case Kind::KeyUp: chunk_ += std::string("key ") + word(e.key.data()) + " up\n"; break;
            case Kind::PadDown: chunk_ += std::string("pad ") + word(e.key.data()) + " down\n"; break;
            case Kind::PadUp: chunk_ += std::string("pad ") + word(e.key.data()) + " up\n"; break;
            case Kind::Stick: chunk_ += "stick " + number(e.position.x) + " " + number(e.position.y) + "\n"; break;
        }
    }
    if (pause) chunk_ += "focus lost\n";
    if (!emit()) return;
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
