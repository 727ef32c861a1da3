#pragma once
// Scenario scripts: one command per line, driving the game as a player would (docs/scenario-format.md).
// The whole script is parsed before the first frame; a bad line anywhere is a script error.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/backend.h"
#include "platform/base/math.h"

namespace app {

/// An expected value: an integer or other number, true/false, null, a quoted text or a bare word
/// (an enumeration value's name).
struct ScriptValue {
    enum class Kind { Integer, Number, Bool, Null, Text, Word };
    Kind kind = Kind::Integer;
    int64_t integer = 0;
    double number = 0;
    bool boolean = false;
    std::string text;
    /// The value as written in a script ("12", "true", "\"a b\"", "Up_Left").
    std::string show() const;
};

/// A condition of `expect` and `until`.
struct Condition {
    enum class Kind { Log, NoLog, Save, Text, Scene, Field, Quit, Focus };
    Kind kind = Kind::Log;
    std::string subject;  // Save: the key; Text, Field, Focus: the object path; Scene: the name
    std::string field;    // Field: the field name
    std::string text;     // Log, NoLog, Text: the text
    ScriptValue value;    // Save, Field: the expected value
};

struct Command {
    enum class Kind { SaveInt, SaveText, Scene, Frames, Seconds, Press, Move, Release, Drag, Click, Key, Pad, Stick, Focus, Screen, Until, Print, Expect };
    enum class Print { Log, Save, Texts, Scene, Object };
    Kind kind = Kind::Frames;
    int line = 0;
    std::string source;    // the line as written, for messages
    std::string name;      // save key, scene name, click/print object path, key or pad button name
    std::string text;      // save text value
    int32_t integer = 0;   // save int value
    int64_t frames = 0;    // frames N
    double seconds = 0;    // seconds S, drag S, until S
    engine::Vec2 from{0, 0}, to{0, 0};  // press, move, drag; screen: `from` is the size; stick: `from`
    bool down = false;     // key NAME down; pad BUTTON down; focus lost
    Print print = Print::Log;
    Condition condition;   // until, expect
};

struct ScriptError {
    int line = 0;
    std::string message;
};

/// What a script's first lines may set for the whole run (a recorded run sets all three); they
/// take the place of --seed, --fps and --scene.
struct RunSettings {
    std::optional<uint64_t> seed;
    std::optional<int> fps;
    std::optional<std::string> firstScene;
};

struct Script {
    RunSettings settings;
    std::vector<Command> commands;
    std::vector<ScriptError> errors;  // every bad line, in order; the script runs only when empty
};

/// Parses a whole script.
Script parseScript(std::string_view text);

struct ScenarioOptions {
    std::string file = "script";  // the name used in messages ("FILE:LINE: ...")
    std::string initialScene;     // loaded before the first command that is not a save line
    int64_t maxFrames = 0;        // a cap on frames over the whole run; 0 for none
};

/// Runs a parsed script (without errors) on `world`, advancing frames through `backend`.
/// Prints go to `out`, failures to `err`. Returns 0 when every expect held, 1 otherwise.
int runScenario(engine::World& world, engine::Backend& backend, const Script& script, const ScenarioOptions& options,
                std::ostream& out, std::ostream& err);

}  // namespace app
