#pragma once
// The autoplay bot (--autoplay): plays the game as a person would, only through the primary
// pointer and the on-screen buttons. It reads what a player reads off the screen (the enemy's
// swing and its direction, the parry window, animation states, labels, the saved money), sees it
// `reaction` seconds late, and reads an attack's direction right with probability `accuracy`.
// Around the battles it walks title -> main menu -> stage selection -> the next open stage ->
// battle -> shop -> ... until the last stage is passed. Output lines: docs/autoplay.md.
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/vocabulary.h"
#include "platform/scene/backend.h"
#include "platform/base/math.h"

namespace app {

/// One step of the bot's finger: down at, moved to, or up at a point in screen pixels (y up).
enum class FingerStep { Down, Move, Up };

struct AutoplaySettings {
    double reaction = 0.15;  // seconds from what happens on screen to the bot's answer
    double accuracy = 0.95;  // chance of reading an attack's direction right, 0..1
    uint64_t seed = 1;       // seeds the bot's own generator; the game's generator is left alone
    int difficulty = 1;      // the difficulty it picks when the game offers one (0 Easy, 1 Normal, 2 Hard)
    std::string onlyStage;   // non-empty: plays this stage only, again and again, and never shops
    std::string untilStage;  // non-empty: the run ends once this stage is passed
    /// Where the finger's steps go; empty: straight into the world's input, one per frame. The
    /// browser page hands them to its test driver, which plays them as real touch events.
    std::function<void(FingerStep, engine::Vec2)> finger;
};

/// A drag in screen pixels (x right, y up) that the swipe classifier reads as `swipe`; zero for Null.
engine::Vec2 swipeDrag(DirectionTouch swipe);
/// True when the left evade escapes a blow from `attack`, false when only the right one does.
bool evadeLeftEscapes(DirectionTouch attack);

/// One output line of the bot ("[bot] KIND [N] KEY=VALUE ..."): its kind ("battle", "bought",
/// "end") and its fields; a battle's number is the field "n". Quoted values come unquoted.
struct BotLine {
    std::string kind;
    std::map<std::string, std::string> fields;
};
/// Parses one line of the bot's output; none for any other line.
std::optional<BotLine> parseBotLine(std::string_view line);

class Autoplay {
public:
    /// Plays `world`, printing its lines to `out`.
    Autoplay(engine::World& world, const AutoplaySettings& settings, std::ostream& out);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    /// Looks at the frame that has just run and feeds the pointer events of the next one.
    /// Call it before every frame, and once more after the last.
    void tick();
    /// True once the bot has nothing left to do: every stage passed, or stuck.
    bool stopped() const;
    /// Why it stopped ("passed" or "stuck"); "" while it plays.
    const char* stopReason() const;
    /// What the bot waited for when it got stuck.
    const std::string& stuckMessage() const;
    /// Prints the end line with `reason` ("passed", "time", "quit", "closed" or "stuck").
    void finish(const char* reason);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// Runs the game under the bot until every stage is passed, `maxFrames` frames have run, the game
/// quits or the device closes. Returns 0, or 1 (with a message on `err`) when the bot got stuck.
int runAutoplay(engine::World& world, engine::Backend& backend, const AutoplaySettings& settings, int64_t maxFrames,
                std::ostream& out, std::ostream& err);

}  // namespace app
