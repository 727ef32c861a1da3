// The animation event relay: blows delivered both ways, the parry rule, parries and the perfect parry.
#include <gtest/gtest.h>

#include "combat/send_message_with_animation.h"
#include "duel_fixture.h"
#include "platform/base/log.h"

namespace {

using combattest::Duel;
using combattest::parryAnswer;
using D = DirectionTouch;


// Tries every pair from the direction list. The vertical part of the attack is swapped and the
// side kept: Up_Left is answered by Down_Left, Down by Up, and Left by Left.
TEST(Relay, AParryAnswersTheEnemysDirectionWithUpAndDownExchanged) {
    for (D player : combattest::kAllDirections) {
        for (D enemy : combattest::kAllDirections) {
            // The log is shared between pairs, so a message left by an earlier one would spoil the
            // checks on this one.
            engine::Log::instance().clear();
            // An enemy that isn't attacking can't be parried, not even by a player whose own
            // direction is Null, although the two are then equal.
            const bool expected = enemy != D::Null && player == parryAnswer(enemy);
            EXPECT_EQ(SendMessageWithAnimation::IsParry(player, enemy), expected)
                << engine::enumName(player) << " against " << engine::enumName(enemy);
            // Of all the pairs that parry, just Up against Down logs this effect. It can't be used
            // as a general sign that a parry took place.
            EXPECT_EQ(engine::Log::instance().contains("Parry Effect"), player == D::Up && enemy == D::Down);
        }
        // The answer shown on screen is the one swipe that parries, and showing it logs nothing.
        engine::Log::instance().clear();
        EXPECT_EQ(SendMessageWithAnimation::ParryAnswer(player), player == D::Null ? D::Null : parryAnswer(player));
        EXPECT_FALSE(engine::Log::instance().contains("Parry"));
    }
}

/// A parry test with the enemy attacking `enemyDirection`, the player's last swipe `swipe`, and
/// the window as given.
void parryTest(Duel& duel, D enemyDirection, D swipe, bool windowOpen) {
    // The fields are set directly, so no swipe or enemy animation has to be played first. The
    // event then makes the relay judge them as it finds them.
    duel.enemy->directionAttack = enemyDirection;
    duel.enemy->isBrakeAction = windowOpen;
    duel.player->directionAttack = swipe;
    // Exactly one component must answer the event. A failed ASSERT leaves this helper but not the
    // test that called it, so the checks after the call still run.
    ASSERT_EQ(engine::sendMessage(duel.player->gameObject(), "PlayerBrakeAction"), 1);
}

TEST(Relay, AnOpenWindowAndTheAnsweringSwipeMakeAParry) {
    Duel duel;
    parryTest(duel, D::Up_Left, D::Down_Left, true);
    EXPECT_TRUE(engine::Log::instance().contains("Parry"));
    EXPECT_EQ(duel.player->countParry, 1);
    EXPECT_TRUE(duel.manager->isBulletTime);
    EXPECT_FALSE(duel.player->isBrakeAction) << "an ordinary parry does not brake the player";
    EXPECT_TRUE(duel.enemy->isBrakeAction) << "the window stays as it was";
    // The parry uses up the attack by setting its direction to Null. The reflect state below still
    // carries the old direction, Up_Left, so that has to be read before it is cleared.
    EXPECT_EQ(duel.enemy->directionAttack, D::Null);
    EXPECT_EQ(duel.enemy->status, StatusState::Normal);
    duel.frames(1);
    EXPECT_EQ(duel.enemyAnimator->CurrentStateName(), "Reflect_Left_UP");

    // The attack is spent: a second test in the same attack fails.
    ASSERT_EQ(engine::sendMessage(duel.player->gameObject(), "PlayerBrakeAction"), 1);
    // The window is still open and the swipe unchanged, so the cleared attack direction is what
    // makes this second event fail.
    EXPECT_EQ(duel.player->countParry, 1);

    // One second of bullet time.
    duel.seconds(0.95);
    EXPECT_TRUE(duel.manager->isBulletTime);
    duel.seconds(0.1);
    EXPECT_FALSE(duel.manager->isBulletTime);
}

TEST(Relay, NoParryWithAWrongSwipeOrAClosedWindow) {
    // Each row fails for its own reason. In the last one both directions are Null, which must not
    // pass as a match.
    const struct {
        const char* name;
        D enemy, swipe;
        bool open;
    } cases[] = {
        {"the same direction is not the answer", D::Up_Left, D::Up_Left, true},
        {"closed window", D::Up_Left, D::Down_Left, false},
        {"no swipe", D::Left, D::Null, true},
        {"no attack", D::Null, D::Null, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Duel duel;
        parryTest(duel, c.enemy, c.swipe, c.open);
        EXPECT_EQ(duel.player->countParry, 0);
        EXPECT_FALSE(duel.manager->isBulletTime);
        // A failed parry leaves the attack in place, so the blow can still be delivered in its
        // direction.
        EXPECT_EQ(duel.enemy->directionAttack, c.enemy);
        EXPECT_FALSE(engine::Log::instance().contains("Parry"));
    }
}

TEST(Relay, TheSecondParryInARowIsPerfectUnlessABlowLandsInBetween) {
    {
        Duel duel;
        // The runs below are written for a threshold of 2, so another setting stops the test here.
        ASSERT_EQ(duel.player->amountPerfectParry, 2);
        parryTest(duel, D::Right, D::Right, true);
        EXPECT_EQ(duel.countActive("TextPerfectParry"), 0);
        // The second parry in a row brings the count to 2, which makes it perfect and sets the
        // count back to 0. Unlike an ordinary parry, it brakes both fighters and closes the
        // enemy's window.
        parryTest(duel, D::Down, D::Up, true);
        EXPECT_EQ(duel.countActive("TextPerfectParry"), 1);
        EXPECT_EQ(duel.player->countParry, 0);
        EXPECT_TRUE(duel.player->isBrakeAction);
        EXPECT_FALSE(duel.enemy->isBrakeAction);
        EXPECT_EQ(duel.enemy->directionAttack, D::Null);
        EXPECT_EQ(duel.enemy->status, StatusState::Brake);
        duel.frames(1);
        EXPECT_EQ(duel.enemyAnimator->CurrentStateName(), "Reflect_Down");
        // After the brake the player is free again, while the enemy goes on into its stun.
        duel.seconds(2.0);
        EXPECT_FALSE(duel.player->isBrakeAction);
        EXPECT_EQ(duel.enemy->status, StatusState::Stunt);
    }
    {
        Duel duel;
        parryTest(duel, D::Right, D::Right, true);
        duel.player->GetDamage(D::Up, 12);
        EXPECT_EQ(duel.player->countParry, 0) << "a blow taken ends the run";
        // The blow set the count to 0, so this parry is the first of a new run: the count is 1 and
        // there is no banner.
        parryTest(duel, D::Down, D::Up, true);
        EXPECT_EQ(duel.countActive("TextPerfectParry"), 0);
        EXPECT_EQ(duel.player->countParry, 1);
    }
}

TEST(Relay, BlowsGoToTheOtherFighterWithTheAttackersDirectionAndRawAttack) {
    Duel duel;
    duel.playerStats->currentHp = 100;
    duel.playerStats->defense = 2;
    duel.enemyStats->attack = 15;
    duel.enemy->directionAttack = D::Up;
    ASSERT_GE(engine::sendMessage(duel.enemy->gameObject(), "SendDamageToTarget"), 1);
    // The relay passes on the attack of 15 as it is and the receiver takes off its own defence
    // once: 100 - (15 - 2) = 87.
    EXPECT_EQ(duel.playerStats->currentHp, 87);
    duel.frames(1);
    EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Damage_UP");

    duel.enter(*duel.enemyAnimator, "Slash_Left");  // mid-action, so the blow goes through
    duel.enemyStats->currentHp = 50;
    duel.enemyStats->defense = 3;
    duel.playerStats->attack = 11;
    duel.player->directionAttack = D::Down_Right;
    ASSERT_GE(engine::sendMessage(duel.player->gameObject(), "SendDamageToTarget"), 1);
    // The same sum the other way round: 50 - (11 - 3) = 42.
    EXPECT_EQ(duel.enemyStats->currentHp, 42);
}

TEST(Relay, PlayerEventsActOnlyOnThePlayerAndEnemyEventsOnlyOnTheEnemy) {
    Duel duel;
    // Each event goes first to the fighter it is not meant for, where it must change nothing, and
    // then to the right one. The first half alone would also pass if the event did nothing at all.
    duel.player->isActiveGetDirection = false;
    engine::sendMessage(duel.enemy->gameObject(), "PlayerCanSwipe");
    EXPECT_FALSE(duel.player->isActiveGetDirection);
    engine::sendMessage(duel.player->gameObject(), "PlayerCanSwipe");
    EXPECT_TRUE(duel.player->isActiveGetDirection);

    engine::sendMessage(duel.player->gameObject(), "CanBrakeAction");
    EXPECT_FALSE(duel.enemy->isBrakeAction);
    engine::sendMessage(duel.enemy->gameObject(), "CanBrakeAction");
    EXPECT_TRUE(duel.enemy->isBrakeAction);
    engine::sendMessage(duel.enemy->gameObject(), "CancelBrakeAction");
    EXPECT_FALSE(duel.enemy->isBrakeAction);

    // A relay with no fighter beside it answers every event and does nothing.
    auto& lone = duel.world->createObject("Lone");
    lone.addComponent<SendMessageWithAnimation>();
    duel.frames(1);
    for (const char* op : {"CanBrakeAction", "CancelBrakeAction", "SendDamageToTarget", "PlayerCanSwipe", "PlayerBrakeAction"})
        EXPECT_EQ(engine::sendMessage(lone, op), 1) << op;
    // The lone relay's SendDamageToTarget reached nobody: the player still has full hit points.
    EXPECT_EQ(duel.playerStats->currentHp, duel.playerStats->hp);
}

TEST(Relay, PlaySoundAsksTheRegistryByName) {
    Duel duel;
    // A known name logs nothing and an unknown one is logged in brackets, so the log shows whether
    // the registry found the sound.
    engine::sendMessage(duel.enemy->gameObject(), "PlaySound", engine::OpArg::of(std::string("Sword Swing 2")));
    EXPECT_FALSE(engine::Log::instance().contains("is not found"));
    engine::sendMessage(duel.enemy->gameObject(), "PlaySound", engine::OpArg::of(std::string("Whoosh")));
    EXPECT_TRUE(engine::Log::instance().contains("[Whoosh] is not found"));
}

TEST(Relay, TheCancelBrakeActionEventWithANumberEndsThePlayersBrakeThatLater) {
    Duel duel;
    // The brake is set by hand, so no perfect defence is there to end it and the event's own delay
    // is what gets measured. At 0.45 s it still holds and at 0.55 s it is over, on either side of
    // the 0.5 s asked for.
    duel.player->isBrakeAction = true;
    engine::sendMessage(duel.player->gameObject(), "CancelBrakeAction", engine::OpArg::of(0.5));
    duel.seconds(0.45);
    EXPECT_TRUE(duel.player->isBrakeAction);
    duel.seconds(0.1);
    EXPECT_FALSE(duel.player->isBrakeAction);
}

}  // namespace
