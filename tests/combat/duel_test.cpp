// Whole duels against every enemy in the default gear, fought by a bot that reacts like a
// person: it sees the enemy's wind-up, waits a human reaction time, then parries with a swipe or
// evades with a button, and strikes while the enemy is stunned. It must win without taking a blow.
#include <gtest/gtest.h>

#include "duel_fixture.h"
#include "platform/base/log.h"

namespace {

using combattest::Duel;
using combattest::parryAnswer;
using D = DirectionTouch;

constexpr double kReaction = 0.3;  // seconds from the parry window opening to the player's answer
constexpr double kEvadeLead = 0.3;  // an evade is pressed once the blow is this close



enum class Defence { Parry, Evade };

struct Bot {
    Duel& duel;
    Defence defence;
    double windowOpenedAt = -1;
    bool answered = false;
    bool wasSlashing = false;
    combattest::SwipeFeeder swipe{};

    double now() const { return duel.world->time().time; }
    /// Seconds until the enemy's slash reaches its blow, at the speed it plays now.
    double secondsToBlow() const { return combattest::secondsToBlow(*duel.enemyAnimator); }
    bool free() const {
        return duel.player->statusState == StatusState::Normal && !duel.player->isBrakeAction;
    }

    void startSwipe(D d) { swipe.start(*duel.world, d); }

    /// Feeds this frame's input, before the frame is stepped.
    void act() {
        if (swipe.feed(*duel.world)) return;
        EnemyController& e = *duel.enemy;
        // Each new wind-up is a new attack to answer. An ordinary parry leaves the enemy's window
        // open (its slash never reaches the event that closes it), so the next attack can be
        // parried from its first frame: the bot then answers a reaction time after the wind-up.
        const bool slashing = duel.enemyAnimator->CurrentStateName().rfind("Slash_", 0) == 0;
        if (slashing && !wasSlashing) {
            answered = false;
            windowOpenedAt = -1;
        }
        wasSlashing = slashing;
        if (e.isBrakeAction && windowOpenedAt < 0) windowOpenedAt = now();
        if (!e.isBrakeAction) windowOpenedAt = -1;
        // A parry answers as soon as the person has reacted; an evade waits, as a person does,
        // until the blow is about to land, so that the step aside still lasts when it does.
        const bool ready = defence == Defence::Parry || secondsToBlow() <= kEvadeLead;
        if (windowOpenedAt >= 0 && !answered && now() - windowOpenedAt >= kReaction && ready && free()) {
            answered = true;
            if (defence == Defence::Parry) {
                startSwipe(parryAnswer(e.directionAttack));
            } else {
                const D d = e.directionAttack;
                const bool fromRight = d == D::Right || d == D::Up_Right || d == D::Down_Right;
                if (fromRight) duel.buttons->EnterEvadeRight();
                else duel.buttons->EnterEvadeLeft();
            }
            return;
        }
        if (e.status == StatusState::Stunt && free() && duel.player->isActiveGetDirection) startSwipe(D::Up);
    }
};

struct Fight {
    const char* enemy;
    Defence defence;
};

// Test names from the fight, not from its bytes.
void PrintTo(const Fight& f, std::ostream* os) { *os << f.enemy << (f.defence == Defence::Parry ? " parrying" : " evading"); }

class DuelTest : public ::testing::TestWithParam<Fight> {};

TEST_P(DuelTest, APersonWinsWithoutTakingABlow) {
    const Fight fight = GetParam();
    Duel duel({.enemyTemplate = fight.enemy, .attackPause = -1});
    Bot bot{duel, fight.defence};
    const int startHp = duel.playerStats->currentHp;
    int stuns = 0;
    StatusState last = duel.enemy->status;
    while (duel.enemy->status != StatusState::Dead && duel.world->time().time < 300) {
        bot.act();
        duel.frames(1);
        if (duel.enemy->status == StatusState::Stunt && last != StatusState::Stunt) ++stuns;
        last = duel.enemy->status;
        ASSERT_EQ(duel.playerStats->currentHp, startHp) << "hit at t=" << duel.world->time().time;
    }
    EXPECT_EQ(duel.enemy->status, StatusState::Dead);
    EXPECT_GE(stuns, 1) << "perfect defences stunned the enemy";
}

INSTANTIATE_TEST_SUITE_P(EveryEnemy, DuelTest,
                         // The last two enemies swing too fast for a parry a reaction time after
                         // their window opens: a step aside answers them.
                         ::testing::Values(Fight{"Enemy1", Defence::Parry}, Fight{"Enemy2", Defence::Parry},
                                           Fight{"Enemy3", Defence::Parry}, Fight{"Enemy1", Defence::Evade},
                                           Fight{"Enemy4", Defence::Evade}, Fight{"Enemy6", Defence::Evade}),
                         [](const auto& info) {
                             return std::string(info.param.enemy) +
                                    (info.param.defence == Defence::Parry ? "ByParrying" : "ByEvading");
                         });

}  // namespace
