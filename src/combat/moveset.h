#pragma once
// Movesets: an enemy that carries one fights with moves from data instead of the single random
// blow of its attack loop. Each move is one or more blows, each through the fighter's own
// `Attack(direction)` and its slash's animation events, so hits, parries, block points, perfect
// defences, bullet time and the stun follow the duel's rules. Kinds: a normal blow; a combo (2-4
// blows, each the gap after the last one landed); a feint (a wind-up that turns into another
// direction, with a tell shown before the turn); a heavy blow, which opens no parry window and goes
// through a raised shield: only an evade escapes it. Without this component the attack loop runs
// as it always has.
#include <cstdint>
#include <vector>

#include "core/vocabulary.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

class EnemyController;

enum class MoveKind : int32_t { Normal, Combo, Feint, Heavy };
SD_ENUM_NAMES(MoveKind, "Normal", "Combo", "Feint", "Heavy");

/// Where a blow comes from: one of the eight directions, a random one, or the opposite of the
/// enemy's last blow.
enum class BlowAim : int32_t { Random, Opposite, Up, Down, Left, Right, Up_Left, Up_Right, Down_Left, Down_Right };
SD_ENUM_NAMES(BlowAim, "Random", "Opposite", "Up", "Down", "Left", "Right", "Up_Left", "Up_Right", "Down_Left", "Down_Right");

/// What the HUD shows of the current move besides the parry cue.
enum class MoveCueKind : int32_t { None, Heavy, Feint };
SD_ENUM_NAMES(MoveCueKind, "None", "Heavy", "Feint");

struct Blow {
    BlowAim aim = BlowAim::Random;
    /// A feint's real direction, taken at `turnAt` ("Opposite": of the wind-up's).
    BlowAim turnTo = BlowAim::Opposite;
    /// Seconds after the previous blow of the move landed (combos); the first blow waits for the pause.
    float gap = 0.3f;
    static void describe(engine::RecordBuilder<Blow>& r);
};

struct MoveFields {
    MoveKind kind = MoveKind::Normal;
    std::vector<Blow> blows;
    /// Feints: seconds of the wind-up (of its animation) at which it turns, and how long before
    /// that the tell shows.
    float turnAt = 0.4f;
    float tell = 0.25f;
    static void describe(engine::RecordBuilder<MoveFields>& r);
};

/// One move; read with its kind's rules (a combo holds 2-4 blows, the other kinds one).
struct Move : MoveFields {};

/// Reads a move as its fields, then holds it to its kind's number of blows (defined in moveset.cpp).
template <> struct engine::FieldCodec<Move> {
    static void read(const Json& j, Move& out, LoadContext& ctx);
    static Json write(const Move& m);
    static void visit(const Move& m, const FieldRules& r, FieldVisitor& vis);
};

class Moveset : public engine::Component {
public:
    std::vector<Move> moves;

    /// The blow under way is heavy: no parry window, the shield does not hold it.
    bool heavy = false;
    MoveCueKind cue = MoveCueKind::None;
    /// Direction of the last blow started (Null before the first).
    DirectionTouch lastDirection = DirectionTouch::Null;
    /// Moves begun (a boss's phase change is seen from the next one).
    int32_t movesBegun = 0;

    /// Replaces the moves: at once between moves, else as the move under way ends.
    void ChangeMoves(const std::vector<Move>& next);
    /// Whether the blow `enemy` is swinging is a heavy one (false for an enemy without a moveset).
    static bool HeavyBlowOf(const EnemyController* enemy);
    /// The enemy's fighting from now on: pause, one move, pause, ... Runs as a routine of the
    /// enemy's own controller, so its perfect-defence stop and its death stop it too.
    engine::Routine Fight(EnemyController& enemy);

    static void describe(engine::TypeBuilder<Moveset>& t);

private:
    std::vector<Move> nextMoves_;
    bool changePending_ = false;
    bool moving_ = false;  // a move is under way: `moves` must stay as it is

    DirectionTouch aimAt(BlowAim aim, DirectionTouch last);
    void strike(EnemyController& enemy, DirectionTouch direction);
};

/// The opposite direction: Up and Down, Left and Right, and each diagonal with the other end of it.
DirectionTouch oppositeDirection(DirectionTouch d);
