#include "combat/moveset.h"

#include <string>

#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/send_message_with_animation.h"
#include "platform/base/log.h"
#include "platform/base/number_text.h"
#include "platform/scene/describe.h"
#include "progress/equipment.h"

void engine::FieldCodec<Move>::read(const Json& j, Move& out, LoadContext& ctx) {
    FieldCodec<MoveFields>::read(j, out, ctx);
    const size_t n = out.blows.size();
    ctx.pushField("blows");
    if (out.kind == MoveKind::Combo) {
        if (n == 0) ctx.fail("an empty combo: a combo holds 2 to 4 blows");
        if (n < 2 || n > 4) ctx.fail("a combo holds 2 to 4 blows, this one " + std::to_string(n));
    } else if (n != 1) {
        ctx.fail(std::string("a ") + enumName(out.kind) + " move is one blow, this one has " + std::to_string(n));
    }
    ctx.popField();
}
engine::Json engine::FieldCodec<Move>::write(const Move& m) { return FieldCodec<MoveFields>::write(m); }
void engine::FieldCodec<Move>::visit(const Move& m, const FieldRules& r, FieldVisitor& vis) {
    FieldCodec<MoveFields>::visit(m, r, vis);
}

void Blow::describe(engine::RecordBuilder<Blow>& r) {
    r.field("aim", &Blow::aim).field("turnTo", &Blow::turnTo).field("gap", &Blow::gap).atLeast(0);
}

void MoveFields::describe(engine::RecordBuilder<MoveFields>& r) {
    r.field("kind", &MoveFields::kind)
        .field("blows", &MoveFields::blows)
        .field("turnAt", &MoveFields::turnAt).positive()
        .field("tell", &MoveFields::tell).atLeast(0);
}

void Moveset::describe(engine::TypeBuilder<Moveset>& t) {
    t.field("moves", &Moveset::moves).nonEmpty()
        .state("heavy", &Moveset::heavy)
        .state("cue", &Moveset::cue)
        .state("lastDirection", &Moveset::lastDirection)
        .state("movesBegun", &Moveset::movesBegun);
}
SD_REGISTER_COMPONENT(Moveset);

DirectionTouch oppositeDirection(DirectionTouch d) {
    using D = DirectionTouch;
    switch (d) {
    case D::Up: return D::Down;
    case D::Down: return D::Up;
    case D::Left: return D::Right;
    case D::Right: return D::Left;
    case D::Up_Left: return D::Down_Right;
    case D::Down_Right: return D::Up_Left;
    case D::Up_Right: return D::Down_Left;
    case D::Down_Left: return D::Up_Right;
    default: return D::Null;
    }
}

void Moveset::ChangeMoves(const std::vector<Move>& next) {
    if (!moving_) {
        moves = next;
        return;
    }
    nextMoves_ = next;
    changePending_ = true;
}

bool Moveset::HeavyBlowOf(const EnemyController* enemy) {
    if (!enemy) return false;
    const Moveset* m = enemy->gameObject().getComponent<Moveset>();
    return m && m->heavy;
}

DirectionTouch Moveset::aimAt(BlowAim aim, DirectionTouch last) {
    using A = BlowAim;
    using D = DirectionTouch;
    switch (aim) {
    case A::Up: return D::Up;
    case A::Down: return D::Down;
    case A::Left: return D::Left;
    case A::Right: return D::Right;
    case A::Up_Left: return D::Up_Left;
    case A::Up_Right: return D::Up_Right;
    case A::Down_Left: return D::Down_Left;
    case A::Down_Right: return D::Down_Right;
    case A::Opposite:
        if (last != D::Null) return oppositeDirection(last);
        break;  // nothing to oppose yet: a random one
    case A::Random: break;
    }
    return static_cast<D>(world().random().range(1, 9));
}

void Moveset::strike(EnemyController& enemy, DirectionTouch direction) {
    // A window left open by a parried blow would let the heavy one be parried before its own
    // CanBrakeAction: the relay's own call closes it.
    if (heavy)
        if (auto* relay = getComponent<SendMessageWithAnimation>()) relay->CancelBrakeAction();
    enemy.directionAttack = direction;
    lastDirection = direction;
    enemy.Attack(direction);
}

namespace {

bool playerStanding(const EnemyController& enemy) {
    const Controller* player = enemy.playerControl.get();
    return player && player->equipment && player->equipment->status && player->equipment->status->currentHp >= 1;
}

// Seconds into the current state at which its event `operation` fires; `fallback` without one.
float eventTime(const engine::Animator& animator, const char* operation, float fallback) {
    const engine::AnimationController* data = animator.data();
    if (!data) return fallback;
    const int i = data->stateIndex(animator.CurrentStateName());
    if (i < 0) return fallback;
    for (const auto& e : data->states[static_cast<size_t>(i)].events)
        if (e.operation == operation) return e.time;
    return fallback;
}

// Ends a move, also when the routine is stopped mid-move: the moves may change again, and a
// change asked for meanwhile takes place.
struct MoveUnderWay {
    bool& moving;
    std::vector<Move>& moves;
    std::vector<Move>& next;
    bool& pending;
    ~MoveUnderWay() {
        moving = false;
        if (!pending) return;
        moves.swap(next);
        pending = false;
    }
};

// Clears the heavy flag and the cue when a blow ends, also when the routine is stopped mid-blow.
struct BlowCueReset {
    Moveset& moveset;
    ~BlowCueReset() {
        moveset.heavy = false;
        moveset.cue = MoveCueKind::None;
    }
};

}  // namespace

engine::Routine Moveset::Fight(EnemyController& enemy) {
    engine::Animator& animator = *enemy.animator;
    for (;;) {
        const float delay = world().random().range(enemy.minDeleyAttack, enemy.maxDeleyAttack);
        char digits[48];
        char* end = engine::formatFixed(digits, digits + sizeof digits, delay);
        engine::log({"Deley Attack : ", std::string_view(digits, static_cast<size_t>(end - digits))});
        co_await engine::seconds(delay);
        if (moves.empty()) continue;

        moving_ = true;
        MoveUnderWay underWay{moving_, moves, nextMoves_, changePending_};
        const Move& move = moves[static_cast<size_t>(world().random().range(0, static_cast<int>(moves.size())))];
        ++movesBegun;
        engine::log({"Move : ", std::string_view(engine::enumName(move.kind))});
        bool cut = true;  // the previous blow did not end in its own swing (or there was none)
        for (size_t i = 0; i < move.blows.size(); ++i) {
            const Blow& blow = move.blows[i];
            // The first blow, and any after a parried or blocked one, waits for the guard to be down
            // in "Idle", as the attack loop does; the others follow their gap after the landing.
            if (cut) {
                while (!animator.IsName("Idle") || animator.GetBool("IsBlock")) co_await engine::nextFrame();
            } else {
                co_await engine::seconds(blow.gap);
            }
            if (!playerStanding(enemy)) break;
            BlowCueReset reset{*this};
            heavy = move.kind == MoveKind::Heavy;
            cue = heavy ? MoveCueKind::Heavy : MoveCueKind::None;
            strike(enemy, aimAt(blow.aim, lastDirection));
            co_await engine::nextFrame();  // the slash is the current state from here
            const std::string slash = animator.CurrentStateName();
            if (move.kind == MoveKind::Feint) {
                while (animator.IsName(slash) && animator.stateTime() < move.turnAt - move.tell) co_await engine::nextFrame();
                if (animator.IsName(slash)) cue = MoveCueKind::Feint;
                while (animator.IsName(slash) && animator.stateTime() < move.turnAt) co_await engine::nextFrame();
                cue = MoveCueKind::None;
                if (!animator.IsName(slash)) {
                    cut = true;
                    continue;
                }
                const DirectionTouch from = lastDirection;
                DirectionTouch to = aimAt(blow.turnTo, from);
                if (to == from) to = oppositeDirection(from);  // a feint always turns
                engine::log("Feint");
                strike(enemy, to);
                co_await engine::nextFrame();
            }
            const std::string current = animator.CurrentStateName();
            const float landing = eventTime(animator, "SendDamageToTarget", 1.0f);
            while (animator.IsName(current) && animator.stateTime() < landing) co_await engine::nextFrame();
            cut = !animator.IsName(current);
        }
    }
}
