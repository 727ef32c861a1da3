// The player fighter: how it judges enemy blows, its shield, its defence runs, its recovery,
// its death, and how swipes and the defence buttons become moves.
#include <gtest/gtest.h>

#include "duel_fixture.h"
#include "platform/base/log.h"

namespace {

using combattest::Duel;
using D = DirectionTouch;

/// Stats that make every number below easy to follow.
void setStats(Status& s, int hp, int defense, int block) {
    // Hit points start full, so the tests read a loss straight off currentHp. Attack is not
    // touched here: a test that needs it sets it itself or passes the damage to GetDamage
    // directly.
    s.hp = hp;
    s.currentHp = hp;
    s.defense = defense;
    s.block = block;
}

// The straight directions Up and Down, and Null, belong to neither side, so by these two helpers
// an evade to either side escapes them.
bool fromTheRight(D d) { return d == D::Right || d == D::Up_Right || d == D::Down_Right; }
bool fromTheLeft(D d) { return d == D::Left || d == D::Up_Left || d == D::Down_Left; }

TEST(PlayerFighter, AnEvadeEscapesEveryBlowButTheThreeFromTheSideItMovesToward) {
    for (const char* evade : {"EvedeLeft", "EvedeRight"}) {
        for (D direction : combattest::kAllDirections) {
            SCOPED_TRACE(std::string(evade) + " against " + engine::enumName(direction));
            Duel duel;
            // A blow of 12 less a defence of 2 costs 10, hence the 90 below. The shield is empty,
            // so it can't be what keeps the hit points at 100.
            setStats(*duel.playerStats, 100, 2, 0);
            duel.enter(*duel.playerAnimator, evade);
            duel.player->GetDamage(direction, 12);
            // An evade runs into the blows from the side opposite to the one in its name:
            // "EvedeLeft" is hit by Right, Up_Right and Down_Right, and "EvedeRight" by their
            // mirror images.
            const bool hit = std::string(evade) == "EvedeLeft" ? fromTheRight(direction) : fromTheLeft(direction);
            if (hit) {
                EXPECT_EQ(duel.playerStats->currentHp, 90);
                EXPECT_EQ(duel.player->statusState, StatusState::TakeDamage);
                EXPECT_FALSE(engine::Log::instance().contains("Dodge Effect"));
            } else {
                EXPECT_EQ(duel.playerStats->currentHp, 100);
                EXPECT_EQ(duel.player->statusState, StatusState::Normal);
                // An exact count, so a dodge that logged its effect twice would fail. It also
                // relies on the log starting empty for each pair of evade and direction.
                EXPECT_EQ(engine::Log::instance().count("Dodge Effect"), 1);
            }
        }
    }
}

// One blow from Up against a fighter with 100 hit points. The first fields set the fighter up and
// the rest say what the blow must leave behind.
struct ShieldCase {
    const char* name;
    const char* state;
    int block, damage, defense;
    int blockAfter, hpLost;
    const char* blockNumber;   // text of "TextDamageBlock", "(none)" when not spawned
    const char* damageNumber;  // text of "TextDamagePlayer"
    const char* stateAfter;    // the last state requested wins
};

// The blow is worth damage less defence. With 12 against 5 that is 7: a shield of 10 drops to 3
// and one of 7 drops to 0, both without a loss of hit points. A shield of 3 is too small, so it
// goes to 0 and all 7 reach the hit points, not the 4 left over. Behind the shield the result may
// be 0 (4 against 5), but a blow that lands costs at least 1 (3 against 10).
const ShieldCase kShieldCases[] = {
    {"absorbed by the shield", "BlockLoop", 10, 12, 5, 3, 0, "-7", "(none)", "BlockDamage"},
    {"the shield breaks: full blow, defence once", "BlockLoop", 3, 12, 5, 0, 7, "(none)", "-7", "Damage_UP"},
    {"the last point holds exactly", "BlockLoop", 7, 12, 5, 0, 0, "-7", "(none)", "BlockDamage"},
    {"a blow the defence stops costs the shield nothing", "BlockLoop", 10, 4, 5, 10, 0, "-0", "(none)", "BlockDamage"},
    {"an empty shield takes plain damage", "BlockLoop", 0, 12, 5, 0, 7, "(none)", "-7", "Damage_UP"},
    {"no shield outside BlockLoop", "Idle", 10, 12, 5, 10, 7, "(none)", "-7", "Damage_UP"},
    {"every blow taken costs at least 1", "Idle", 0, 3, 10, 0, 1, "(none)", "-1", "Damage_UP"},
};

TEST(PlayerFighter, TheShieldAbsorbsWhileItsPointsLast) {
    for (const ShieldCase& c : kShieldCases) {
        SCOPED_TRACE(c.name);
        Duel duel;
        setStats(*duel.playerStats, 100, c.defense, c.block);
        duel.enter(*duel.playerAnimator, c.state);
        duel.player->GetDamage(D::Up, c.damage);
        EXPECT_EQ(duel.playerStats->block, c.blockAfter);
        EXPECT_EQ(duel.playerStats->currentHp, 100 - c.hpLost);
        EXPECT_EQ(duel.effectText("TextDamageBlock"), c.blockNumber);
        EXPECT_EQ(duel.effectText("TextDamagePlayer"), c.damageNumber);
        // The effect depends on a raised shield that still has points, not on whether it holds:
        // the row with 3 points logs it too, although that blow breaks the shield.
        EXPECT_EQ(engine::Log::instance().contains("Block Effect"), std::string(c.state) == "BlockLoop" && c.block > 0);
        // GetDamage only requests a state. The animator switches on the next frame, so its state
        // name is read after one.
        duel.frames(1);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), c.stateAfter);
    }
}

TEST(PlayerFighter, ABlowTakenPlaysTheMirroredDamageStateAndANullBlowPlaysNone) {
    // Plain Left and Right swap sides in the state's name, while the diagonal Up_Left keeps its
    // side. Null has no damage state, so the animator stays in "Idle", yet the blow still costs 10
    // hit points and sets TakeDamage.
    const std::pair<D, const char*> cases[] = {
        {D::Left, "Damage_Right"}, {D::Right, "Damage_Left"}, {D::Up_Left, "Damage_Left_UP"}, {D::Null, "Idle"}};
    for (const auto& [direction, state] : cases) {
        SCOPED_TRACE(engine::enumName(direction));
        Duel duel;
        setStats(*duel.playerStats, 100, 2, 0);
        duel.player->GetDamage(direction, 12);
        EXPECT_EQ(duel.player->statusState, StatusState::TakeDamage);
        EXPECT_EQ(duel.playerStats->currentHp, 90);
        duel.frames(1);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), state);
    }
}

// The recovery waits the length of the state that the blow met, minus 0.5 s: the damage state's
// play request has not taken effect when it reads the length.
TEST(PlayerFighter, RecoveryLastsTheLengthOfTheStateTheBlowMetLessHalfASecond) {
    for (const char* state : {"Idle", "Slash_Left", "EvedeLeft"}) {
        SCOPED_TRACE(state);
        Duel duel;
        setStats(*duel.playerStats, 100, 2, 0);
        duel.enter(*duel.playerAnimator, state);
        // Read before the blow, while the animator is still in the state under test.
        const float expected = duel.playerAnimator->CurrentLength() - 0.5f;
        const auto* data = duel.playerAnimator->data();
        // If both states were equally long, the test would pass whichever length the recovery
        // used. This stops it with a clear message when the animation data no longer separates the
        // two.
        ASSERT_NE(expected, data->states[static_cast<size_t>(data->stateIndex("Damage_Left"))].length - 0.5f)
            << "the assets must tell the two lengths apart";
        // Swipes are turned off by hand so that the last check can only pass if the recovery turns
        // them back on.
        duel.player->isActiveGetDirection = false;
        duel.player->GetDamage(D::Right, 12);  // "Damage_Left" is requested now
        const double hitAt = duel.world->time().time;
        // The status is looked at once per frame, so the end can be seen up to one frame late. The
        // tolerance below allows for that.
        int frames = duel.framesUntil([&] { return duel.player->statusState == StatusState::Normal; }, 600);
        ASSERT_GT(frames, 0);
        EXPECT_NEAR(duel.world->time().time - hitAt, expected, 1.0 / 60 + 1e-6);
        EXPECT_TRUE(duel.player->isActiveGetDirection) << "swipes come back with the recovery";
    }
}

// The second blow meets a damage state with a shorter recovery than the first blow's. The first
// would end about 0.88 s after the second blow (0.9 s less one frame), the second after 0.4 s.
// Normal at 0.4 s shows that the later blow neither extends nor replaces the earlier wait.
TEST(PlayerFighter, EveryBlowStartsItsOwnRecoveryAndTheFirstToEndFreesTheFighter) {
    Duel duel;
    setStats(*duel.playerStats, 100, 2, 0);
    duel.player->GetDamage(D::Down, 12);  // from Idle: 0.9 s
    duel.frames(1);                       // now in "Damage_UP" (0.9 s long: 0.4 s)
    duel.player->GetDamage(D::Down, 12);
    const double secondAt = duel.world->time().time;
    duel.framesUntil([&] { return duel.player->statusState == StatusState::Normal; }, 600);
    EXPECT_NEAR(duel.world->time().time - secondAt, 0.4, 1.0 / 60 + 1e-6);
}

TEST(PlayerFighter, DefenceRunsReachPerfectOnlyWithoutABlowTakenInBetween) {
    struct Run {
        const char* name;
        // Each letter is one blow from Up. The state the fighter is in when it arrives decides
        // what becomes of it.
        const char* moves;  // d = dodge, b = shield block, h = blow taken
        bool perfectDodge, perfectBlock;
    };
    const Run runs[] = {
        {"three dodges", "ddd", true, false},
        {"a blow after two dodges restarts the count", "ddhdd", false, false},
        {"blocks do not break a dodge run", "dbdbd", true, false},
        {"three blocks", "bbb", false, true},
        {"dodges do not break a block run", "bdbdb", false, true},
        {"a blow after two blocks restarts it", "bbhbb", false, false},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        Duel duel;
        // The move strings are written for a threshold of 3. With another value the expected
        // results would no longer follow from them, so the test stops here.
        ASSERT_EQ(duel.player->amountPerfectDodge, 3);
        ASSERT_EQ(duel.player->amountPerfectBlock, 3);
        // Each block costs 12 - 2 = 10 shield points and each hit 10 hit points, so 1000 of both
        // outlasts the longest run and no shield breaks midway.
        setStats(*duel.playerStats, 1000, 2, 1000);
        for (const char* m = run.moves; *m; ++m) {
            duel.player->isBrakeAction = false;  // a perfect defence would hold the fighter
            duel.player->statusState = StatusState::Normal;
            // Up comes from neither side, so "EvedeLeft" dodges it, "BlockLoop" absorbs it and
            // "Idle" takes it. In "ddhdd" the dodge count goes 1, 2, 0, 1, 2 and never reaches 3.
            // In "dbdbd" it reaches 3 while the block count stops at 2.
            duel.enter(*duel.playerAnimator, *m == 'd' ? "EvedeLeft" : *m == 'b' ? "BlockLoop" : "Idle");
            duel.player->GetDamage(D::Up, 12);
        }
        EXPECT_EQ(duel.countActive("TextPerfectDodge"), run.perfectDodge ? 1 : 0);
        EXPECT_EQ(duel.countActive("TextPerfectBlock"), run.perfectBlock ? 1 : 0);
        // Either kind of perfect defence has the same consequences: the player is held, bullet
        // time starts and the enemy is braked. Without one, none of the three may happen.
        const bool perfect = run.perfectDodge || run.perfectBlock;
        EXPECT_EQ(duel.player->isBrakeAction, perfect);
        EXPECT_EQ(duel.manager->isBulletTime, perfect);
        EXPECT_EQ(duel.enemy->status, perfect ? StatusState::Brake : StatusState::Normal);
    }
}

TEST(PlayerFighter, APerfectDodgeBrakesBothThenStunsTheEnemy) {
    Duel duel;
    setStats(*duel.playerStats, 100, 2, 0);
    // The enemy's window starts open, so finding it closed below proves that the perfect dodge
    // closed it.
    duel.enemy->isBrakeAction = true;
    for (int i = 0; i < 3; ++i) {
        duel.enter(*duel.playerAnimator, "EvedeRight");
        duel.player->GetDamage(D::Down, 12);
    }
    EXPECT_TRUE(duel.player->isBrakeAction);
    EXPECT_TRUE(duel.manager->isBulletTime);
    EXPECT_EQ(duel.enemy->status, StatusState::Brake);
    EXPECT_FALSE(duel.enemy->isBrakeAction);
    // The slow-down is checked after two frames, once the manager's scale of 0.1 has also reached
    // the speed of the player's animator.
    duel.frames(2);
    EXPECT_FLOAT_EQ(duel.manager->scaleTimeInGame, 0.1f);
    EXPECT_NEAR(duel.playerAnimator->speed, 0.1f, 1e-6);

    // A further dodge starts a new run from 0: no second banner.
    duel.enter(*duel.playerAnimator, "EvedeRight");
    duel.player->GetDamage(D::Down, 12);
    // Still the one banner from the third dodge. Had the count gone on from 3 instead of
    // restarting, this fourth dodge could have spawned another.
    EXPECT_EQ(duel.countActive("TextPerfectDodge"), 1);

    // Within these two seconds the brake ends for both fighters, but not in the same way: the
    // player is free again, while the enemy goes from Brake to Stunt.
    duel.seconds(2.0);
    EXPECT_FALSE(duel.player->isBrakeAction);
    EXPECT_FALSE(duel.manager->isBulletTime);
    EXPECT_EQ(duel.enemy->status, StatusState::Stunt);
    // The stun began somewhere inside the wait above, so a further full stuntDuration is certain
    // to cover its end.
    duel.seconds(duel.enemy->stuntDuration);
    EXPECT_EQ(duel.enemy->status, StatusState::Normal);
}

TEST(PlayerFighter, APerfectBlockTurnsTheEnemysBlowBack) {
    Duel duel;
    setStats(*duel.playerStats, 100, 2, 100);
    // The reflect state is checked against this direction: Up_Left must give "Reflect_Left_UP".
    duel.enemy->directionAttack = D::Up_Left;
    for (int i = 0; i < 3; ++i) {
        duel.enter(*duel.playerAnimator, "BlockLoop");
        duel.player->GetDamage(D::Up_Left, 12);
    }
    // Three blocks at 12 - 2 = 10 points each take the shield from 100 to 70. The perfect block
    // itself costs the usual amount.
    EXPECT_EQ(duel.playerStats->block, 70);
    EXPECT_EQ(duel.countActive("TextPerfectBlock"), 1);
    EXPECT_EQ(duel.enemy->status, StatusState::Brake);
    duel.frames(1);
    EXPECT_EQ(duel.enemyAnimator->CurrentStateName(), "Reflect_Left_UP");
}

TEST(PlayerFighter, DiesAtZeroHitPointsAndStaysDead) {
    Duel duel;
    setStats(*duel.playerStats, 8, 2, 0);
    // 14 less 2 is 12, which takes 8 hit points to -4. Death is not decided inside GetDamage: the
    // next frame raises the value to 0 and sets Dead and "IsDead", and the frame after that shows
    // the "Dead" state.
    duel.player->GetDamage(D::Up, 14);
    EXPECT_EQ(duel.playerStats->currentHp, -4) << "a blow is not limited by the hit points left";
    duel.frames(1);
    EXPECT_EQ(duel.playerStats->currentHp, 0);
    EXPECT_EQ(duel.player->statusState, StatusState::Dead);
    EXPECT_TRUE(duel.playerAnimator->GetBool("IsDead"));
    duel.frames(1);
    EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Dead");

    // The pending recovery went with the rest of its routines, and later blows change nothing.
    duel.player->GetDamage(D::Up, 14);
    // Longer than the 0.9 s recovery of a blow met in "Idle". A recovery that survived the death
    // would set the status back to Normal within this time.
    duel.seconds(2);
    EXPECT_EQ(duel.player->statusState, StatusState::Dead);
    EXPECT_EQ(duel.playerStats->currentHp, 0);
    EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Dead");
}

TEST(PlayerFighter, ASwipeStartsOneSlashAndTheNextNeedsANewPressOnceSwipesAreBack) {
    Duel duel;
    duel.enemy->status = StatusState::Brake;  // so that the slash's blow neither lands nor is blocked
    // A lean of 5 px over 60 still counts as straight up. The swipe turns further swipes off until
    // the slash gives them back.
    duel.swipe(5, 60);
    EXPECT_EQ(duel.player->directionAttack, D::Up);
    EXPECT_FALSE(duel.player->isActiveGetDirection);
    EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Slash_UP");

    // Moving the pointer on, still held, starts nothing, however far it goes.
    duel.world->input().pointerDown({640, 360});
    duel.frames(1);
    for (int i = 1; i <= 5; ++i) {
        duel.world->input().pointerMove({640.0f - 40 * i, 360});
        duel.frames(1);
    }
    EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Slash_UP");
    duel.world->input().pointerUp();

    // The slash's own event turns swipes back on before it ends.
    duel.framesUntil([&] { return duel.player->isActiveGetDirection; }, 120);
    EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Slash_UP");
    duel.swipe(-60, 0);
    EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Slash_Left");
}

// A drag of each direction, 60 px long; the vertical ones lean a little, as a thumb does.
struct Stroke {
    // The direction the drag must be judged as. A positive dy points up, as in the swipe tests
    // above.
    D direction;
    float dx, dy;
};
// Up leans 14 px over a rise of 60, about 13 degrees off the vertical, and Left and Right about 6
// degrees off the horizontal. The diagonals lie at exactly 45 degrees.
const Stroke kStrokes[] = {{D::Up, 14, 60},        {D::Down, -14, -60},     {D::Left, -60, 6},      {D::Right, 60, -6},
                           {D::Up_Left, -42, 42},  {D::Up_Right, 42, 42},   {D::Down_Left, -42, -42}, {D::Down_Right, 42, -42}};

TEST(PlayerFighter, AFlickReleasedBeforeAnyHeldFrameJudgedItStillSlashes) {
    // Inside one frame (press, move and release between two frames), or pressed on one frame and
    // moved and released on the next: at every frame rate, in every direction.
    for (int fps : {30, 60, 120})
        for (bool oneFrame : {true, false})
            for (const Stroke& stroke : kStrokes) {
                SCOPED_TRACE(testing::Message() << fps << " fps, " << (oneFrame ? "one frame, " : "two frames, ")
                                                << engine::EnumNames<D>::names[static_cast<int>(stroke.direction)]);
                Duel duel;
                duel.world->setFps(fps);
                duel.enemy->status = StatusState::Brake;  // the slash's blow neither lands nor is blocked
                engine::Input& in = duel.world->input();
                const engine::Vec2 from{640, 360};
                in.pointerDown(from);
                // The variant with two frames lets one frame see the pointer down but unmoved.
                // That frame must neither judge a direction nor use up the press.
                if (!oneFrame) {
                    duel.frames(1);
                    EXPECT_EQ(duel.player->directionAttack, D::Null) << "no travel yet";
                }
                in.pointerMove(from + engine::Vec2(stroke.dx, stroke.dy));
                // Move and release both come before the next frame, so no frame sees the pointer
                // held at its new place. The flick must be judged on release or it would be lost.
                in.pointerUp();
                duel.frames(1);
                EXPECT_EQ(duel.player->directionAttack, stroke.direction);
                EXPECT_FALSE(duel.player->isActiveGetDirection);
                // The press is finished along with the slash. Left set, it could let later pointer
                // movement count as part of this flick.
                EXPECT_FALSE(duel.player->isDownTouch);
            }
}

TEST(PlayerFighter, VerticalAndNearVerticalSwipesOverOneToThreeFramesSlashUpOrDown) {
    struct Case {
        float dx, dy;
        const char* slash;
    };
    // The leaning cases are 24 px over 120, about 11 degrees off the vertical, to both sides, so
    // that a slight slant does not turn into a diagonal slash.
    const Case cases[] = {{0, 120, "Slash_UP"},    {24, 120, "Slash_UP"},    {-24, 120, "Slash_UP"},
                          {0, -120, "Slash_Down"}, {24, -120, "Slash_Down"}, {-24, -120, "Slash_Down"}};
    for (const Case& c : cases)
        for (int steps = 1; steps <= 3; ++steps) {
            SCOPED_TRACE(testing::Message() << "(" << c.dx << ", " << c.dy << ") over " << steps << " frames");
            Duel duel;
            duel.enemy->status = StatusState::Brake;
            engine::Input& in = duel.world->input();
            const engine::Vec2 from{640, 360};
            in.pointerDown(from);
            duel.frames(1);
            for (int i = 1; i <= steps; ++i) {
                // The fraction reaches 1 on the last step, so the whole distance is covered
                // however many frames it takes: 120 px in one step, or three of 40 px.
                const float t = static_cast<float>(i) / static_cast<float>(steps);
                in.pointerMove(from + engine::Vec2(c.dx * t, c.dy * t));
                duel.frames(1);
            }
            EXPECT_EQ(duel.playerAnimator->CurrentStateName(), c.slash) << "slashed while the pointer is still held";
            in.pointerUp();
        }
}

TEST(PlayerFighter, AFlickIsJudgedOnlyWhenSwipesAreOnAndTooShortAFlickIsNoSlash) {
    {
        Duel duel;
        duel.enemy->status = StatusState::Brake;
        duel.player->isActiveGetDirection = false;  // a slash is still playing
        duel.world->input().pointerDown({640, 360});
        // A flick of 60 px to the right, long enough to slash if swipes were on. Nothing is kept
        // for later either: the direction stays Null.
        duel.world->input().pointerMove({700, 360});
        duel.world->input().pointerUp();
        duel.frames(1);
        EXPECT_EQ(duel.player->directionAttack, D::Null);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Idle");
    }
    {
        Duel duel;
        duel.world->input().pointerDown({640, 360});
        // 6 px each way is about 8.5 px of travel. A flick this short is dropped without turning
        // swipes off, so the player can try again at once.
        duel.world->input().pointerMove({646, 366});
        duel.world->input().pointerUp();
        duel.frames(1);
        EXPECT_EQ(duel.player->directionAttack, D::Null) << "inside the dead zone";
        EXPECT_TRUE(duel.player->isActiveGetDirection);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Idle");
    }
}

TEST(PlayerFighter, ButtonsActOnlyInIdleAndOnlyOneAtATimeInTheirOrder) {
    {
        Duel duel;
        // Both buttons are pressed before any frame runs, so one frame finds both waiting. The
        // evade is served first, although the block would be allowed in "Idle" too.
        duel.buttons->EnterEvadeLeft();
        duel.buttons->EnterBlock();
        duel.frames(1);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "EvedeLeft");
        duel.frames(1);
        // The losing press is cleared while the evade plays. If it stayed set, the fighter would
        // raise the shield by itself on returning to "Idle".
        EXPECT_FALSE(duel.buttons->btnBlock);
        duel.framesUntil([&] { return duel.playerAnimator->IsName("Idle"); }, 120);
        // A few extra frames in "Idle" give a press that had been kept the time to show itself.
        duel.frames(3);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Idle") << "the block press was not kept";
    }
    {
        Duel duel;
        duel.buttons->EnterEvadeRight();
        duel.buttons->EnterBlock();
        duel.frames(1);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "EvedeRight");
    }
    {
        Duel duel;
        // Block alone does work from "Idle", so its loss in the two cases above comes from the
        // order of the buttons.
        duel.buttons->EnterBlock();
        duel.frames(1);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "BlockLoop");
    }
    {
        Duel duel;  // a press during a slash is lost
        duel.enter(*duel.playerAnimator, "Slash_Down");
        duel.buttons->EnterEvadeLeft();
        duel.frames(1);
        duel.framesUntil([&] { return duel.playerAnimator->IsName("Idle"); }, 120);
        duel.frames(3);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Idle");
    }
    {
        Duel duel;  // a press while recovering is lost too, even in "Idle"
        // Set by hand with no recovery running, so the status stays TakeDamage for all three
        // frames. The animator is in "Idle" throughout, which leaves the status as the one thing
        // that refuses the press.
        duel.player->statusState = StatusState::TakeDamage;
        duel.buttons->EnterEvadeLeft();
        duel.frames(3);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Idle");
    }
}

TEST(PlayerFighter, GetBlockRecoilsInTheOwnDirectionWithoutCostOrResettingRuns) {
    Duel duel;
    setStats(*duel.playerStats, 100, 2, 0);
    duel.enter(*duel.playerAnimator, "EvedeLeft");
    duel.player->GetDamage(D::Up, 12);  // one dodge in the run
    duel.enter(*duel.playerAnimator, "Slash_Right");
    // Unlike GetDamage, the recoil does not mirror a plain side: Right gives "Reflect_Right". It
    // sets TakeDamage as a blow does but takes no hit points.
    duel.player->GetBlock(D::Right);
    EXPECT_EQ(duel.player->statusState, StatusState::TakeDamage);
    duel.frames(1);
    EXPECT_EQ(duel.playerAnimator->CurrentStateName(), "Reflect_Right");
    EXPECT_EQ(duel.playerStats->currentHp, 100);
    // Two more dodges make three with the one before the recoil. If GetBlock reset the count it
    // would stand at 2 here and no banner would appear.
    for (int i = 0; i < 2; ++i) {
        // Clears the TakeDamage that GetBlock left, without waiting for a recovery to end.
        duel.player->statusState = StatusState::Normal;
        duel.enter(*duel.playerAnimator, "EvedeLeft");
        duel.player->GetDamage(D::Up, 12);
    }
    EXPECT_EQ(duel.countActive("TextPerfectDodge"), 1) << "the recoil did not reset the dodge run";
}

}  // namespace
