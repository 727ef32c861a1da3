// The enemy fighter: its damage rules in every state, its guard, its attack loop and its hit spark.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "duel_fixture.h"
#include "platform/base/log.h"
#include "platform/systems/particles.h"

namespace {

using combattest::Duel;
using D = DirectionTouch;

// One blow and its expected outcome. The status and the animation are set separately because the
// result depends on both: a Normal enemy guards from Idle but is hurt during a slash.
struct DamageCase {
    const char* name;
    StatusState status;
    const char* animation;  // the enemy's state when the blow lands
    int damage, defense;
    int dealt;              // -1: no hit points lost
    StatusState statusAfter;
    bool blocked;           // the block reaction ran: the player recoils, "IsBlock" is up
    const char* stateAfter;
};

// Stunned rows subtract defence / 4 in integer arithmetic: 12 - 10 / 4 is 12 - 2 = 10, and -5 / 4
// is -1, giving 13 where rounding down would give 14. With damage 2 and defence 8 the result 0 is
// raised to 1. Mid-action rows subtract the whole defence, 12 - 10 = 2, with the same minimum.
const DamageCase kDamageCases[] = {
    {"stunned: a quarter of the defence", StatusState::Stunt, "Idle", 12, 10, 10, StatusState::Stunt, false, "Damage_Right"},
    {"stunned, negative defence truncates toward zero", StatusState::Stunt, "Idle", 12, -5, 13, StatusState::Stunt, false, "Damage_Right"},
    {"stunned, -3 / 4 is 0, not -1", StatusState::Stunt, "Idle", 12, -3, 12, StatusState::Stunt, false, "Damage_Right"},
    {"stunned, at least 1", StatusState::Stunt, "Idle", 2, 8, 1, StatusState::Stunt, false, "Damage_Right"},
    {"caught mid-action: the whole defence", StatusState::Normal, "Slash_UP", 12, 10, 2, StatusState::Normal, false, "Slash_UP"},
    {"caught mid-action, at least 1", StatusState::Normal, "Slash_UP", 5, 10, 1, StatusState::Normal, false, "Slash_UP"},
    {"idle: the guard goes up", StatusState::Normal, "Idle", 12, 1, -1, StatusState::Block, true, "BlockDamage"},
    {"guarding: blocked again", StatusState::Block, "Idle", 12, 1, -1, StatusState::Block, true, "BlockDamage"},
    {"guarding, even mid-action", StatusState::Block, "Slash_UP", 12, 1, -1, StatusState::Block, true, "BlockDamage"},
    {"braked: nothing but the spark", StatusState::Brake, "Slash_UP", 12, 1, -1, StatusState::Brake, false, "Slash_UP"},
    {"dead: nothing but the spark", StatusState::Dead, "Idle", 12, 1, -1, StatusState::Dead, false, "Idle"},
};

TEST(EnemyFighter, TakesBlowsByItsStateAndAnimation) {
    for (const DamageCase& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        // A new duel for each row keeps the guard, the status and the log count of one blow out of
        // the next.
        Duel duel;
        // Fifty points outlast the largest blow in the table, 13, so no row turns into a death.
        duel.enemyStats->currentHp = 50;
        duel.enemyStats->defense = c.defense;
        duel.enter(*duel.enemyAnimator, c.animation);
        // Set after enter(), which steps a frame, so that no frame runs between choosing the
        // status and landing the blow.
        duel.enemy->status = c.status;
        // The enemy's direction differs from the blow's, so a kept direction (Down) can be told
        // from a cleared one (Null).
        duel.enemy->directionAttack = D::Down;
        duel.player->directionAttack = D::Left;
        duel.enemy->GetDamage(D::Left, c.damage);

        // Damage, text, status and flags are checked before any step because GetDamage applies
        // them at once. The animation states need the frame stepped further down.
        EXPECT_EQ(duel.enemyStats->currentHp, 50 - (c.dealt < 0 ? 0 : c.dealt));
        EXPECT_EQ(duel.effectText("TextDamageEnemy"), c.dealt < 0 ? "(none)" : "-" + std::to_string(c.dealt));
        EXPECT_EQ(duel.enemy->status, c.statusAfter);
        EXPECT_EQ(engine::Log::instance().count("Spawn Effect!!"), 1);
        EXPECT_EQ(duel.enemyAnimator->GetBool("IsBlock"), c.blocked);
        EXPECT_EQ(duel.player->statusState, c.blocked ? StatusState::TakeDamage : StatusState::Normal);
        // Only a block or a hit while stunned clears the enemy's chosen direction. A hit
        // mid-action leaves it at Down, and the slash goes on.
        const bool forgetsItsAttack = c.blocked || c.status == StatusState::Stunt;
        EXPECT_EQ(duel.enemy->directionAttack, forgetsItsAttack ? D::Null : D::Down);
        duel.frames(1);
        EXPECT_EQ(duel.enemyAnimator->CurrentStateName(), c.stateAfter);
        if (c.blocked) {
            EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Reflect_Left") << "recoil in its own direction";
        }
    }
}

TEST(EnemyFighter, TheGuardDropsFourSecondsAfterTheLastBlockedBlow) {
    Duel duel;
    duel.enemy->GetDamage(D::Up, 10);  // idle: the guard goes up
    ASSERT_EQ(duel.enemy->status, StatusState::Block);
    duel.seconds(3);
    // The second blow must restart the four seconds. Counted from the first blow, the guard would
    // drop 1 s after this one and fail the check at 3.9 s.
    duel.enemy->GetDamage(D::Up, 10);
    EXPECT_EQ(duel.enemyStats->currentHp, duel.enemyStats->hp) << "a guarding enemy takes nothing";
    duel.manager->ActiveBulletTime(10);
    duel.seconds(3.9);
    EXPECT_EQ(duel.enemy->status, StatusState::Block);
    EXPECT_TRUE(duel.enemyAnimator->GetBool("IsBlock"));
    duel.seconds(0.2);
    EXPECT_EQ(duel.enemy->status, StatusState::Normal);
    EXPECT_FALSE(duel.enemyAnimator->GetBool("IsBlock"));
    EXPECT_FALSE(duel.manager->isBulletTime) << "lowering the guard closes bullet time";
    EXPECT_EQ(duel.enemy->speedAnimation, 1.0f);
}

TEST(EnemyFighter, DyingStopsTheGuardSoItClosesNoBulletTimeLater) {
    Duel duel;
    duel.enemy->GetDamage(D::Up, 10);
    // Written straight to the stats, without a blow, so it is the next frame that notices the
    // death and brings -3 up to 0.
    duel.enemyStats->currentHp = -3;
    duel.frames(1);
    EXPECT_EQ(duel.enemy->status, StatusState::Dead);
    EXPECT_EQ(duel.enemyStats->currentHp, 0);
    EXPECT_TRUE(duel.enemyAnimator->GetBool("IsDead"));
    duel.manager->ActiveBulletTime(10);
    // Five seconds run past the four-second guard, so a guard timer still alive after death would
    // have closed bullet time by now.
    duel.seconds(5);
    EXPECT_TRUE(duel.manager->isBulletTime);
    EXPECT_EQ(duel.enemyAnimator->CurrentStateName(), "Dead");
}

TEST(EnemyFighter, AttacksAfterEachPauseCountedFromTheLastAttacksStart) {
    Duel duel({.attackPause = 4.0f});
    // The large pool keeps the player standing through every slash; the enemy does not strike a
    // fallen player.
    duel.playerStats->currentHp = duel.playerStats->hp = 100000;
    std::vector<double> starts;
    std::map<std::string, int> slashes;
    bool wasSlashing = false;
    while (starts.size() < 6) {
        duel.frames(1);
        const std::string& state = duel.enemyAnimator->CurrentStateName();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. Comparing with the previous frame then counts each slash once.
        const bool slashing = state.rfind("Slash_", 0) == 0;
        if (slashing && !wasSlashing) starts.push_back(duel.world->time().time);
        wasSlashing = slashing;
        ASSERT_LT(duel.world->time().time, 60) << "the enemy stopped attacking";
    }
    // The gap runs from start to start, so the slash's own length does not add to the 4 s. The
    // tolerance is one frame, since a start is only seen at a frame boundary.
    for (size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 4.0, 1.0 / 60 + 1e-6);
    EXPECT_TRUE(engine::Log::instance().contains("Deley Attack : 4"));
    // The trailing dot rules out a printed fraction such as "4.0"; the line above would accept it.
    EXPECT_FALSE(engine::Log::instance().contains("Deley Attack : 4."));
}

TEST(EnemyFighter, DrawsEveryOneOfTheEightDirectionsAndNeverNull) {
    Duel duel({.attackPause = 0});
    duel.playerStats->currentHp = duel.playerStats->hp = 100000;
    std::set<D> seen;
    int attacks = 0;
    bool wasSlashing = false;
    // Enough draws to make a missed direction unlikely: with even chances, 60 attacks miss at
    // least one of the eight about 0.3% of the time, while 30 would miss one about 14% of the
    // time.
    while (attacks < 60) {
        duel.frames(1);
        const bool slashing = duel.enemyAnimator->CurrentStateName().rfind("Slash_", 0) == 0;
        if (slashing && !wasSlashing) {
            ++attacks;
            EXPECT_NE(duel.enemy->directionAttack, D::Null);
            seen.insert(duel.enemy->directionAttack);
        }
        wasSlashing = slashing;
        ASSERT_LT(duel.world->time().time, 600);
    }
    EXPECT_EQ(seen.size(), 8u);
}

TEST(EnemyFighter, AttackStartsSlowedAndRampsBackUp) {
    Duel duel({.attackPause = 0.5f});
    duel.playerStats->currentHp = duel.playerStats->hp = 100000;
    const float start = duel.enemy->speedStartAnimationAttack;
    ASSERT_LT(start, 1.0f);
    duel.framesUntil([&] { return duel.enemy->speedAnimation < 1.0f; }, 120);
    // The ramp may already have run once in the frame that is caught, so one step of 0.1 / 60,
    // about 0.0017, is allowed.
    EXPECT_NEAR(duel.enemy->speedAnimation, start, 0.1f / 60 + 1e-5);
    duel.seconds(1);
    EXPECT_NEAR(duel.enemy->speedAnimation, start + 0.1f, 0.01f) << "0.1 per second at a game time scale of 1";
    EXPECT_NEAR(duel.enemyAnimator->speed, duel.enemy->speedAnimation, 0.1f / 60 + 1e-5)
        << "the playback speed follows, one ramp step behind";
}

TEST(EnemyFighter, KeepsItsLoopButStrikesNoFallenPlayer) {
    Duel duel({.attackPause = 0.5f});
    // With no hit points the player counts as fallen. The log shows that the loop still takes its
    // pauses, and the Idle state that no slash follows from them.
    duel.playerStats->currentHp = 0;
    duel.seconds(5);
    EXPECT_GE(engine::Log::instance().count("Deley Attack : 0.5"), 5);
    EXPECT_EQ(duel.enemyAnimator->CurrentStateName(), "Idle");
}

TEST(EnemyFighter, TheHitSparkIsTurnedByTheBlowAndGoneASecondLater) {
    // Opposite directions share a rotation because they cut along the same line: Up_Left and
    // Down_Right both give 45, Up_Right and Down_Left both -45.
    const std::pair<D, float> turns[] = {{D::Up, 180},        {D::Down, 180},    {D::Left, 0},
                                         {D::Right, 0},       {D::Up_Left, 45},  {D::Down_Right, 45},
                                         {D::Up_Right, -45},  {D::Down_Left, -45}};
    for (const auto& [direction, rotation] : turns) {
        SCOPED_TRACE(engine::enumName(direction));
        Duel duel;
        // A braked enemy answers a blow with the spark alone, so no damage or guard reaction mixes
        // into the check.
        duel.enemy->status = StatusState::Brake;
        duel.enemy->GetDamage(direction, 10);
        engine::GameObject* spark = duel.enemy->gameObject().findChild("SwipeEffect");
        ASSERT_NE(spark, nullptr) << "parented to the enemy";
        EXPECT_NEAR(glm::distance(spark->position(), duel.enemy->pointDamageEffect->position()), 0, 1e-4);
        ASSERT_FALSE(spark->children().empty());
        EXPECT_EQ(spark->children().front()->getComponent<engine::ParticleSystem>()->startRotation, rotation);
        // The two waits bracket the one-second life: the spark is still there at 0.9 s and gone at
        // 1.1 s.
        duel.seconds(0.9);
        EXPECT_NE(duel.enemy->gameObject().findChild("SwipeEffect"), nullptr);
        duel.seconds(0.2);
        EXPECT_EQ(duel.enemy->gameObject().findChild("SwipeEffect"), nullptr);
    }
}

}  // namespace
