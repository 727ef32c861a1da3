// Movesets and bosses: every kind of move against every defence, the boss's phase change, the
// load errors of bad moves, and a whole boss fight in which the duel's counters move only with the
// fighters' own calls.
#include <gtest/gtest.h>

#include "combat/boss_phases.h"
#include "combat/moveset.h"
#include "duel_fixture.h"
#include "platform/base/log.h"
#include "platform/scene/describe.h"
#include "support/shipped.h"

namespace {

using combattest::Duel;
using combattest::parryAnswer;
using D = DirectionTouch;

// Plays duels frame by frame with a scripted player and compares what happened with what the rules
// allow. Before each frame a Defender looks at the enemy's animation state and may swipe, block or
// evade; the test then steps the Duel and counts hits from falling hit points, and parries, feints
// and effects from new log lines. The order matters: act() has to come before duel.frames(1), so
// that the answer is in place when the frame runs. Loops that count log lines take a cursor first
// and so skip the lines of their own setup.
enum class Defence { Parry, Dodge, Block, None };


// Goes through the component's written-out fields, which lets a test read a counter by name. The
// result is a snapshot, so it has to be read again after each frame.
int stateInt(const engine::Component& c, const char* field) { return c.type()->writeFields(c)[field].get<int>(); }

// Answers each blow it sees: a parry as the window opens, a dodge or a raised shield just before
// the blow lands, or nothing.
struct Defender {
    // Held by reference, so the Duel must outlive its Defender. The tests fill this struct by
    // position, so the order of the fields is part of its use.
    Duel& duel;
    Defence defence;
    // Allows one answer per blow. Without it the Defender would swipe or press again on each frame
    // in which the condition still holds.
    bool answered = false;
    bool wasSlashing = false;
    combattest::SwipeFeeder swipe{};
    std::string lastSlash;

    double secondsToBlow() const { return combattest::secondsToBlow(*duel.enemyAnimator); }
    void act() {
        // A swipe is spread over several frames. While one is being fed nothing else is judged,
        // and the remembered slash stays as it was before the swipe, so a different slash that
        // began meanwhile is still noticed afterwards.
        if (swipe.feed(*duel.world)) return;
        const std::string& state = duel.enemyAnimator->CurrentStateName();
        const bool slashing = state.rfind("Slash_", 0) == 0;
        // Two signs of a new blow are needed. A feint goes from one "Slash_" state straight to
        // another, which only the name shows; the same slash repeated after a pause has an equal
        // name, which only wasSlashing shows.
        if (slashing && (!wasSlashing || state != lastSlash)) answered = false;  // a new blow, or a feint's turn
        wasSlashing = slashing;
        lastSlash = state;
        // While the player is stunned or busy with its own parry the answer is put off, not
        // dropped: answered stays false and the next frame tries again.
        if (!slashing || answered || duel.player->statusState != StatusState::Normal || duel.player->isBrakeAction) return;
        const EnemyController& e = *duel.enemy;
        // A heavy blow opens no window, so this branch is not taken and the Defender stands still,
        // which is why the table expects a hit there.
        if (defence == Defence::Parry && e.isBrakeAction && duel.player->isActiveGetDirection) {
            answered = true;
            // The direction is read when the window is open, not when the slash starts, so after a
            // feint the swipe answers the final direction.
            swipe.start(*duel.world, parryAnswer(e.directionAttack));
        } else if ((defence == Defence::Dodge || defence == Defence::Block) && secondsToBlow() <= 0.3 &&
                   duel.playerAnimator->IsName("Idle")) {
            // A button press is only a short pulse. The press waits for "Idle" because a pulse
            // spent while the animator is busy could be lost, and answered would then forbid a
            // second try for this blow.
            answered = true;
            if (defence == Defence::Block) duel.buttons->EnterBlock();
            else duel.buttons->EnterEvadeLeft();  // every blow of the table comes from the left or the middle
        }
    }
};

engine::Json blow(const char* aim, float gap = 0.3f) { return {{"aim", aim}, {"gap", gap}}; }

// The one move the enemy makes in a case.
engine::Json moveOf(const char* kind) {
    // Made a std::string so that == compares the text and not the pointers.
    const std::string k = kind;
    if (k == "Combo") return {{"kind", "Combo"}, {"blows", {blow("Up"), blow("Opposite"), blow("Left")}}};
    if (k == "Feint") return {{"kind", "Feint"}, {"blows", {{{"aim", "Up"}, {"turnTo", "Left"}}}}};
    // Any name other than the two above ends up here.
    return {{"kind", "Heavy"}, {"blows", {blow("Down")}}};
}

// The table fills this by position: {0, 3, 0, 0} means no hits and three parries.
struct Outcome {
    int hits, parries, blocks, dodges;
};

struct MoveCase {
    const char* move;
    Defence defence;
    Outcome expected;
};

// The four numbers of a row add up to the blows of its move, three for the combo and one for the
// others, since each blow ends in exactly one way. A new row has to keep that sum.
const MoveCase kMoveCases[] = {
    {"Combo", Defence::Parry, {0, 3, 0, 0}}, {"Combo", Defence::Dodge, {0, 0, 0, 3}},
    {"Combo", Defence::Block, {0, 0, 3, 0}}, {"Combo", Defence::None, {3, 0, 0, 0}},
    {"Feint", Defence::Parry, {0, 1, 0, 0}}, {"Feint", Defence::Dodge, {0, 0, 0, 1}},
    {"Feint", Defence::Block, {0, 0, 1, 0}}, {"Feint", Defence::None, {1, 0, 0, 0}},
    // A heavy blow opens no window and goes through the shield: only the dodge escapes it.
    {"Heavy", Defence::Parry, {1, 0, 0, 0}}, {"Heavy", Defence::Dodge, {0, 0, 0, 1}},
    {"Heavy", Defence::Block, {1, 0, 0, 0}}, {"Heavy", Defence::None, {1, 0, 0, 0}},
};

const char* defenceName(Defence d) {
    switch (d) {
    case Defence::Parry: return "parry";
    case Defence::Dodge: return "dodge";
    case Defence::Block: return "block";
    default: return "none";
    }
}

TEST(Moveset, EachMoveMeetsEachDefenceByTheDuelsRules) {
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(std::string(c.move) + " against " + defenceName(c.defence));
        // A new Duel for each row keeps the run counters, block points and log cursor of one case
        // out of the next.
        Duel duel({.enemyTemplate = "Enemy5", .attackPause = 0.5f});
        auto* moveset = duel.enemy->getComponent<Moveset>();
        ASSERT_NE(moveset, nullptr);
        engine::Json list = engine::Json::array({moveOf(c.move)});
        // The template's own moves are dropped, so whichever move the enemy picks is the one under
        // test.
        moveset->moves.clear();
        moveset->moves.resize(1);
        moveset->moves[0].kind = MoveKind::Combo;
        // Read through the designer format, as a template would be.
        struct Ctx : engine::LoadContext {
            // A malformed move throws and fails the test with its field path. The other callbacks
            // are stubs, since these moves name no objects, templates or assets.
            [[noreturn]] void fail(std::string_view m) override { throw std::runtime_error(std::string(m) + " at " + fieldPath()); }
            void defer(std::function<void(engine::LoadContext&)>) override {}
            engine::GameObject* resolvePath(std::string_view) override { return nullptr; }
            engine::TemplateRef loadTemplate(std::string_view) override { return {}; }
            bool assetExists(std::string_view, std::string_view) override { return false; }
        } ctx;
        engine::FieldCodec<std::vector<Move>>::read(list, moveset->moves, ctx);
        // No perfect defence within one move: the counters show every answer.
        duel.player->amountPerfectDodge = duel.player->amountPerfectBlock = duel.player->amountPerfectParry = 10;
        // The sums below need the full damage to come off each pool. If block or hit points ran
        // out in the middle of a combo, the loss would no longer be blows times damage.
        duel.playerStats->block = 500;
        duel.playerStats->currentHp = duel.playerStats->hp = 1000;
        const int hp = duel.playerStats->currentHp, block = duel.playerStats->block;
        Defender defender{duel, c.defence, false, false, {}, {}};
        // One move: from its start until the enemy is back in "Idle" after its last blow.
        int moves = moveset->movesBegun;
        int frames = 0, hits = 0, parryLines = 0, feints = 0, lastHp = hp;
        // Taken after the setup, so that only lines logged during the move are counted.
        auto seen = engine::Log::instance().cursor();
        // The frame limit ends a case in which the enemy stops attacking; the checks after the
        // loop then show what is missing.
        while (frames++ < 1200) {
            defender.act();
            duel.frames(1);
            // Counts frames with a loss, not the size of the loss. The total is compared
            // separately below, so a blow that lands with the wrong damage is caught as well.
            if (duel.playerStats->currentHp < lastHp) ++hits;
            lastHp = duel.playerStats->currentHp;
            engine::Log::instance().read(seen, [&](const engine::LogLine& l) {
                parryLines += l.text == "Parry";
                feints += l.text == "Feint";
            });
            // With moves at 0, the first move raises movesBegun to 1 and the second to 2, which
            // passes 0 + 1 and stops the loop. The second move has only begun by then, so its
            // blows are not in the counts.
            if (moveset->movesBegun > moves + 1) break;  // the second move began: the first is over
        }
        EXPECT_EQ(hits, c.expected.hits);
        // With attack 30 and defense 10, three hits have to cost exactly 60.
        EXPECT_EQ(hp - duel.playerStats->currentHp, c.expected.hits * (duel.enemyStats->attack - duel.playerStats->defense));
        EXPECT_EQ(parryLines, c.expected.parries);
        EXPECT_EQ(duel.player->countParry, c.expected.parries);
        EXPECT_EQ(stateInt(*duel.player, "countBlock"), c.expected.blocks);
        EXPECT_EQ(stateInt(*duel.player, "countDodge"), c.expected.dodges);
        // A blocked blow takes from the block points the same amount that it would have taken from
        // the hit points.
        EXPECT_EQ(block - duel.playerStats->block, c.expected.blocks * (duel.enemyStats->attack - duel.playerStats->defense));
        EXPECT_EQ(feints, std::string(c.move) == "Feint" ? 1 : 0);
        EXPECT_FALSE(moveset->heavy) << "the flag goes with the blow";
    }
}

// An ordinary parry leaves the enemy's window open into its next blow; a heavy blow that follows
// must not be parried in that leftover window.
TEST(Moveset, AHeavyBlowAfterAParriedOneCannotBeParriedInTheLeftoverWindow) {
    Duel duel({.enemyTemplate = "Enemy5", .attackPause = 0.5f});
    auto* moveset = duel.enemy->getComponent<Moveset>();
    Move normal;
    normal.kind = MoveKind::Normal;
    normal.blows = {Blow{BlowAim::Up, BlowAim::Opposite, 0.3f}};
    // Copies the blows and changes only the kind. The aim is the same, so the swipe that parried
    // the first blow would also fit this one, and only the kind can make the difference.
    Move heavy = normal;
    heavy.kind = MoveKind::Heavy;
    moveset->moves = {normal};
    // Keeps the single parry an ordinary one, which is the case that leaves the window open.
    duel.player->amountPerfectParry = 10;
    duel.playerStats->currentHp = duel.playerStats->hp = 1000;
    Defender defender{duel, Defence::Parry, false, false, {}, {}};
    int hits = 0, parries = 0, lastHp = duel.playerStats->currentHp;
    auto seen = engine::Log::instance().cursor();
    // The normal move is the first and the heavy one follows, so the start of a third means that
    // both have played out.
    for (int i = 0; i < 1200 && moveset->movesBegun < 3; ++i) {
        defender.act();
        duel.frames(1);
        engine::Log::instance().read(seen, [&](const engine::LogLine& l) { parries += l.text == "Parry"; });
        // The heavy move is put in once the parry has been logged, so it is the next one to begin.
        // The test of the kind makes this happen once, as the list holds the heavy move from then
        // on.
        if (parries == 1 && moveset->moves[0].kind == MoveKind::Normal) moveset->ChangeMoves({heavy});
        // The defender swipes whenever it sees the window open, also in the leftover one.
        if (moveset->heavy && duel.enemy->isBrakeAction) ADD_FAILURE() << "a window open on a heavy blow";
        if (duel.playerStats->currentHp < lastHp) ++hits;
        lastHp = duel.playerStats->currentHp;
    }
    EXPECT_EQ(parries, 1) << "the normal blow only";
    EXPECT_GE(hits, 1) << "the heavy blow lands";
}

TEST(Moveset, CombosFollowTheirAimsAndTheHeavyCueShowsOnlyForItsBlow) {
    Duel duel({.enemyTemplate = "Enemy5", .attackPause = 0.5f});
    auto* moveset = duel.enemy->getComponent<Moveset>();
    moveset->moves.resize(1);
    // Starts from a default Move, so no setting of the template's first move remains.
    moveset->moves[0] = Move{};
    moveset->moves[0].kind = MoveKind::Combo;
    // The second blow has no direction of its own: it is worked out from the blow before it, here
    // from upper left to lower right.
    moveset->moves[0].blows = {Blow{BlowAim::Up_Left, BlowAim::Opposite, 0.3f}, Blow{BlowAim::Opposite, BlowAim::Opposite, 0.3f}};
    std::vector<std::string> slashes;
    duel.playerStats->currentHp = duel.playerStats->hp = 1000;
    for (int i = 0; i < 600 && moveset->movesBegun < 2; ++i) {
        duel.frames(1);
        const std::string& s = duel.enemyAnimator->CurrentStateName();
        // A slash lasts many frames, so a name is added only when it differs from the last one.
        // Two equal slashes in a row would merge into one entry, which cannot happen here because
        // the second is the opposite of the first.
        if (s.rfind("Slash_", 0) == 0 && (slashes.empty() || slashes.back() != s)) slashes.push_back(s);
        EXPECT_FALSE(moveset->heavy);
    }
    // The list is indexed below, so a shorter one has to end the test.
    ASSERT_GE(slashes.size(), 2u);
    // The aim is written Up_Left but the state is "Slash_Left_UP": the two name the parts in
    // opposite order.
    EXPECT_EQ(slashes[0], "Slash_Left_UP") << slashes[0];
    EXPECT_EQ(slashes[1], "Slash_Right_Down") << "the opposite of the last";
}

TEST(BossPhases, AtHalfItsHitPointsTheBossChangesMovesAndSpeedAndSaysSo) {
    Duel duel({.enemyTemplate = "Boss1", .attackPause = -1});
    auto* boss = duel.enemy->getComponent<BossPhases>();
    auto* moveset = duel.enemy->getComponent<Moveset>();
    ASSERT_TRUE(boss && moveset);
    EXPECT_GT(duel.enemy->gameObject().localScale.y, 1.2f) << "a boss stands taller";
    // Read before the phase changes, because the change overwrites both fields and the expected
    // values are worked out from the old ones.
    const float windUp = duel.enemy->speedStartAnimationAttack, pause = duel.enemy->maxDeleyAttack;
    const size_t firstMoves = moveset->moves.size();
    const int hp = duel.enemyStats->hp;

    // The threshold is tried from both sides. With hp 301, hp / 2 is 150: at 151 the boss is still
    // above half and stays in phase 0, at 150 the next phase begins.
    duel.enemyStats->currentHp = hp / 2 + 1;
    duel.frames(2);
    EXPECT_EQ(boss->phase, 0);
    duel.enemyStats->currentHp = hp / 2;
    duel.frames(1);
    EXPECT_EQ(boss->phase, 1);
    // The phase field counts from 0 and the log line from 1, so phase 1 is announced as "Boss
    // Phase 2".
    EXPECT_EQ(engine::Log::instance().count("Boss Phase 2"), 1);
    EXPECT_EQ(moveset->moves.size(), boss->phases[0].moves.size());
    EXPECT_NE(moveset->moves.size(), firstMoves);
    // The phase's speed multiplies the animation speed and divides the pause. At 1.5, a speed of 1
    // becomes 1.5 and a pause of 3 s becomes 2 s. Entry 0 of phases describes the first change,
    // not the opening state.
    EXPECT_FLOAT_EQ(duel.enemy->speedStartAnimationAttack, windUp * boss->phases[0].speed);
    EXPECT_FLOAT_EQ(duel.enemy->maxDeleyAttack, pause / boss->phases[0].speed);
    EXPECT_EQ(boss->banner, "THE WARLORD RAGES!");
    // Still below the threshold, so a check that did not remember the change would start the phase
    // again on each of these frames.
    duel.enemyStats->currentHp = 1;
    duel.frames(3);
    EXPECT_EQ(boss->phase, 1) << "each phase begins once";
    EXPECT_EQ(boss->announced, 1);
}

// The enemy's hit points, the player's block points and its runs of dodges, blocks and parries
// change only on frames where the fighters' own calls ran (their log lines say so).
TEST(BossPhases, AWholeBossFightMovesTheCountersOnlyThroughTheFightersCalls) {
    for (Defence defence : {Defence::Parry, Defence::Dodge, Defence::Block}) {
        SCOPED_TRACE(defenceName(defence));
        Duel duel({.enemyTemplate = "Boss1", .attackPause = -1});
        // Pools this large carry the player through the whole fight, whichever defence is used and
        // however many blows get through.
        duel.playerStats->currentHp = duel.playerStats->hp = 100000;
        duel.playerStats->block = 100000;
        duel.playerStats->attack = 25;
        Defender defender{duel, defence, false, false, {}, {}};
        auto* boss = duel.enemy->getComponent<BossPhases>();
        auto seen = engine::Log::instance().cursor();
        int enemyHp = duel.enemyStats->currentHp, block = duel.playerStats->block;
        int dodges = 0, blocks = 0, parries = 0;
        // 60 * 240 is 14400 frames, four minutes at 60 frames a second. The loop normally ends
        // with the boss's death, which is checked afterwards.
        for (int i = 0; i < 60 * 240 && duel.enemy->status != StatusState::Dead; ++i) {
            defender.act();
            // The Defender only answers slashes, so the attack on a stunned boss is started here.
            // It waits for step 0 so as not to cut off a parry swipe in progress; later calls of
            // act() feed it to its end.
            if (duel.enemy->status == StatusState::Stunt && duel.player->statusState == StatusState::Normal &&
                !duel.player->isBrakeAction && duel.player->isActiveGetDirection && defender.swipe.step == 0) {
                defender.swipe.start(*duel.world, D::Up);
            }
            duel.frames(1);
            // Set to zero on each frame, so a change has to be explained by a line from the same
            // frame and not by an earlier one.
            int spawn = 0, dodge = 0, blockLine = 0, parry = 0;
            engine::Log::instance().read(seen, [&](const engine::LogLine& l) {
                spawn += l.text == "Spawn Effect!!";
                dodge += l.text == "Dodge Effect";
                blockLine += l.text == "Block Effect";
                parry += l.text == "Parry";
            });
            // (death clamps a negative count to 0 by itself)
            if (duel.enemyStats->currentHp != enemyHp && !(enemyHp < 0 && duel.enemyStats->currentHp == 0)) { EXPECT_GT(spawn, 0) << "enemy hp moved without GetDamage"; }
            if (duel.playerStats->block != block) { EXPECT_GT(blockLine, 0) << "block points moved without a block"; }
            const int d = stateInt(*duel.player, "countDodge"), b = stateInt(*duel.player, "countBlock");
            // Only a rise needs a matching line. A run that is broken or used up falls back
            // without one, so a drop is not checked.
            if (d > dodges) { EXPECT_GT(dodge, 0); }
            if (b > blocks) { EXPECT_GT(blockLine, 0); }
            if (duel.player->countParry > parries) { EXPECT_GT(parry, 0); }
            // The values of this frame become the ones that the next frame is compared with.
            enemyHp = duel.enemyStats->currentHp, block = duel.playerStats->block;
            dodges = d, blocks = b, parries = duel.player->countParry;
        }
        EXPECT_EQ(duel.enemy->status, StatusState::Dead);
        // On the way to 0 the hit points pass the half, so the second phase must have begun.
        EXPECT_EQ(boss->phase, 1);
        EXPECT_GT(duel.world->time().time, 20) << "a real fight, not a few blows";
    }
}

TEST(Moveset, BadMovesAreLoadErrorsNamingFileObjectAndField) {
    // The field says holds a fragment that the error must contain, so the rest of the wording can
    // change without breaking the test.
    struct Bad {
        const char* why;
        engine::Json component;
        const char* says;
    };
    const engine::Json one = engine::Json::array({blow("Up")});
    const Bad cases[] = {
        {"unknown kind", {{"type", "Moveset"}, {"moves", {{{"kind", "Spin"}, {"blows", one}}}}}, "unknown value \"Spin\""},
        {"empty combo", {{"type", "Moveset"}, {"moves", {{{"kind", "Combo"}, {"blows", engine::Json::array()}}}}}, "an empty combo"},
        {"five in a combo",
         {{"type", "Moveset"}, {"moves", {{{"kind", "Combo"}, {"blows", {blow("Up"), blow("Up"), blow("Up"), blow("Up"), blow("Up")}}}}}},
         "2 to 4 blows, this one 5"},
        {"two heavy blows in one move", {{"type", "Moveset"}, {"moves", {{{"kind", "Heavy"}, {"blows", {blow("Up"), blow("Up")}}}}}}, "one blow"},
        {"no moves", {{"type", "Moveset"}, {"moves", engine::Json::array()}}, "moves"},
        {"a boss without phases", {{"type", "BossPhases"}, {"phases", engine::Json::array()}}, "phases"},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.why);
        engine::WorldConfig cfg;
        cfg.assetsDir = testsupport::shippedAssets();
        // Each case gets its own world, so whatever a failed load leaves behind cannot affect the
        // next one.
        engine::World world(std::move(cfg));
        // The bad component sits on a child, so the message has to name that object and not just
        // the root of the scene.
        const engine::Json scene = {{"name", "Bad"}, {"children", {{{"name", "Brute"}, {"components", {c.component}}}}}};
        try {
            world.instantiateJson(scene, "bad_moves.json", nullptr);
            // Reached only when the load did not throw. It records a failure and does not throw,
            // so the handler below is not entered.
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("bad_moves.json"), std::string::npos) << what;
            EXPECT_NE(what.find("Brute"), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << "one line: " << what;
        }
    }
}

}  // namespace
