// What the battle shows and plays around the duel's rules, on the shipped battle scene: the
// parry cue (the blade's glow and the answering arrow while the enemy's window is open), the
// feedback effects and sounds of parries, bounced slashes, dodges and stuns, the defence buttons
// without an interface tap, and bullet time's colour grade and lowered pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>
#include <string>
#include <string_view>

#include "combat/battle_calls.h"
#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "combat/send_message_with_animation.h"
#include "hud/bullet_time_grade.h"
#include "hud/blow_telegraph.h"
#include "hud/parry_cue.h"
#include "combat/battle_difficulty.h"
#include "platform/systems/audio.h"
#include "platform/systems/camera.h"
#include "platform/base/log.h"
#include "platform/media/mesh.h"
#include "platform/systems/ui.h"
#include "platform/store/settings_store.h"
#include "presentation/effect_manager.h"
#include "presentation/sound_manager.h"
#include "presentation/stun_countdown.h"
#include "progress/equipment.h"
#include "progress/save_player.h"
#include "support/temp_dir.h"
#include "support/shipped.h"

namespace {

using D = DirectionTouch;

// The order here sets the order of the columns in the timing row that the first test prints.
// Sprite lookups go by the enum's value, not by the position in this table.
constexpr D kDirections[] = {D::Up, D::Down, D::Left, D::Right, D::Up_Left, D::Up_Right, D::Down_Left, D::Down_Right};

/// The shipped "Match" scene against enemy `enemyIndex`, with the enemy's own attack loop held
/// off so that each test starts the blows itself.
class ShippedBattle {
public:
    // Both settings are written before the scene loads, because the enemy is spawned with its
    // difficulty level applied. A value of -1 writes nothing and leaves the store's entry as it
    // was.
    explicit ShippedBattle(int enemyIndex = 0, int parryCueSetting = -1, int difficulty = -1) {
        world = testsupport::makeWorld(testsupport::shippedAssets());
        SavePlayer::SaveSelectEnemy(*world, enemyIndex);
        if (parryCueSetting >= 0) world->store().setInt("Settings.ParryCue", parryCueSetting);
        if (difficulty >= 0) world->store().setInt("Settings.Difficulty", difficulty);
        // An ASSERT macro cannot be used in a constructor, so a failed load is thrown and ends the
        // test before the null pointers below are used.
        if (!world->loadSceneNow("Match")) throw std::runtime_error("the battle scene did not load");
        world->step();
        manager = GameManager::instance;
        player = manager->player.get();
        enemy = manager->enemy.get();
        // Both bounds of the pause get the same huge value, so any pause between them outlasts
        // every test here.
        enemy->minDeleyAttack = enemy->maxDeleyAttack = 1e6f;
        world->step();
        cue = world->find("Canvas/ParryCue")->getComponent<ParryCue>();
        telegraph = world->find("Canvas/BlowTelegraph")->getComponent<BlowTelegraph>();
        // The log is shared by the whole process. Clearing it last means that a test's searches
        // see what its own actions logged, not the lines left by loading.
        engine::Log::instance().clear();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step();
    }
    // The limit counts the world's own seconds, not real ones, so it needs a world whose time
    // advances. The condition is tested before the first step: if it already holds, no frame
    // passes.
    template <class F> bool until(F done, double seconds) {
        const double end = world->time().time + seconds;
        while (!done()) {
            if (world->time().time > end) return false;
            world->step();
        }
        return true;
    }
    // The lookup includes inactive objects because a hidden arrow is an inactive one. The flag for
    // the whole hierarchy also counts the arrow as hidden when a parent is switched off.
    bool arrowShown() const {
        engine::GameObject* a = world->findIncludingInactive("Canvas/ParryCue/Arrow");
        return a && a->activeInHierarchy();
    }
    std::string glyph() const { return world->findIncludingInactive("Canvas/ParryCue/Arrow/Glyph")->getComponent<engine::Image>()->sprite.name; }
    /// The brightest emission on the enemy's sword hand.
    float bladeGlow() const {
        // Starting from zero makes a hand without any emissive mesh read as 0 instead of failing.
        // The hand itself must exist, since the search result is dereferenced unchecked.
        float best = 0;
        visit(*findIn(enemy->gameObject(), "SwordHand"), best);
        return best;
    }
    // Counts since the world was made or since the last clearPlays, so a test that wants one
    // particular play clears the list first.
    int played(const char* clip) const {
        int n = 0;
        for (const auto& p : world->system<engine::AudioSystem>().plays()) n += p.clip == clip;
        return n;
    }
    // Owns the scene. The raw pointers below borrow from it and hold only while this world and its
    // battle scene are alive.
    std::unique_ptr<engine::World> world;
    GameManager* manager = nullptr;
    Controller* player = nullptr;
    EnemyController* enemy = nullptr;
    ParryCue* cue = nullptr;
    BlowTelegraph* telegraph = nullptr;

private:
    // Depth first, returning the first match. The starting object's own name is not compared, only
    // those of its descendants.
    static engine::GameObject* findIn(engine::GameObject& o, const char* name) {
        for (engine::GameObject* c : o.children()) {
            if (c->name() == name) return c;
            if (engine::GameObject* f = findIn(*c, name)) return f;
        }
        return nullptr;
    }
    // Keeps the largest single channel rather than a sum: emissions of (0.2, 0.9, 0.1) and (0.5,
    // 0.5, 0.5) give 0.9. The root's own meshes count as well as those below it.
    static void visit(engine::GameObject& o, float& best) {
        for (const auto& c : o.components())
            if (auto* m = dynamic_cast<engine::MeshRenderer*>(c.get())) best = std::max({best, m->emission.r, m->emission.g, m->emission.b});
        for (engine::GameObject* c : o.children()) visit(*c, best);
    }
};

TEST(ParryCue, ShowsWithTheWindowAtLeastAQuarterSecondBeforeEveryBlowOfEveryEnemy) {
    // At speed 1 (the fastest an attack plays; a fresh attack starts slower and ramps up), for
    // every enemy and direction: the cue appears with the window, shows the answering swipe and
    // a lit blade, and is gone before the blow lands.
    std::printf("cue to hit, seconds at speed 1 (enemy x direction):\n");
    for (int e = 0; e < 5; ++e) {
        std::string row = "  Enemy" + std::to_string(e + 1) + ":";
        for (D d : kDirections) {
            SCOPED_TRACE(testing::Message() << "Enemy" << e + 1 << " " << engine::enumName(d));
            ShippedBattle b(e);
            // Overrides the enemy's own starting speed, so the measured times can be compared
            // between enemies.
            b.enemy->speedStartAnimationAttack = 1;
            b.player->equipment->status->currentHp = 100000;  // the blow lands and is taken
            EXPECT_FALSE(b.cue->showing);
            EXPECT_FALSE(b.arrowShown());
            // Measured before the swing because a weapon may glow by itself. The later checks
            // compare with this value instead of assuming a dark blade.
            const float restGlow = b.bladeGlow();
            b.enemy->directionAttack = d;
            b.enemy->Attack(d);
            ASSERT_TRUE(b.until([&] { return b.cue->showing; }, 3)) << "the cue shows";
            // The time is taken on the first step that shows the cue, and the end on the first
            // step with the hit's sound, so the measured gap is exact to about one step.
            const double shownAt = b.world->time().time;
            EXPECT_TRUE(b.enemy->isBrakeAction) << "only while the window is open";
            EXPECT_EQ(b.cue->answer, SendMessageWithAnimation::ParryAnswer(d));
            EXPECT_TRUE(b.arrowShown());
            // The sprite table has no entry for the enum's value 0, so a direction's sprite sits
            // one place below its value: value 1 is at index 0.
            EXPECT_EQ(b.glyph(), b.cue->strokeSprites[static_cast<size_t>(SendMessageWithAnimation::ParryAnswer(d)) - 1].name);
            EXPECT_GT(b.bladeGlow(), restGlow + 0.5f) << "the blade glows";
            // The hit is recognised by its sound. The world is new for this direction, so the
            // first play found belongs to this blow.
            ASSERT_TRUE(b.until([&] { return b.played("Sword Hit Body") > 0; }, 3)) << "the blow lands";
            const double cueToHit = b.world->time().time - shownAt;
            EXPECT_GE(cueToHit, 0.25);
            EXPECT_FALSE(b.cue->showing) << "the window closed before the hit";
            EXPECT_FALSE(b.arrowShown());
            EXPECT_FLOAT_EQ(b.bladeGlow(), restGlow) << "the blade's own look is back";
            char cell[16];
            std::snprintf(cell, sizeof cell, " %.2f", cueToHit);
            row += cell;
        }
        std::printf("%s\n", row.c_str());
    }
}

TEST(ParryCue, TheSettingHidesTheArrowButNotTheGlowAndAParryEndsTheCue) {
    {
        // Each half has its own scope, so the first battle's world is gone before the second one
        // loads.
        ShippedBattle b(0, /*parryCueSetting=*/0);
        // The assignment yields the direction it stores, so the enemy's field and the argument of
        // Attack cannot differ.
        b.enemy->Attack(b.enemy->directionAttack = D::Left);
        ASSERT_TRUE(b.until([&] { return b.cue->showing; }, 3));
        EXPECT_FALSE(b.arrowShown()) << "Settings.ParryCue 0 hides the arrow";
        EXPECT_GT(b.bladeGlow(), 0.5f);
    }
    {
        ShippedBattle b(1);
        b.enemy->Attack(b.enemy->directionAttack = D::Up);
        ASSERT_TRUE(b.until([&] { return b.cue->showing; }, 3));
        EXPECT_EQ(b.glyph(), "stroke_down") << "an attack from above is parried by a swipe down";
        // The parry: the attack loses its direction, so the cue goes though the window stays open.
        b.player->directionAttack = D::Down;
        // The message carries no direction, so the player's swipe is put into its field
        // beforehand. The result is asserted so that an undelivered message cannot pass for a
        // parry.
        ASSERT_EQ(engine::sendMessage(b.player->gameObject(), "PlayerBrakeAction"), 1);
        b.frames(1);
        EXPECT_TRUE(b.enemy->isBrakeAction);
        EXPECT_FALSE(b.cue->showing);
        EXPECT_FALSE(b.arrowShown());
    }
}

TEST(BlowTelegraph, TheRingClosesOnTheFrameEachBlowLandsForEveryEnemyAtEverySpeed) {
    // Start speeds from below the slowest enemy's to above the fastest one's on Hard, and a swing
    // slowed by bullet time halfway.
    const float speeds[] = {0.3f, 0.7f, 1.2f, 2.2f};
    for (int e = 0; e < 5; ++e)
        for (float speed : speeds)
            for (bool bulletTime : {false, true}) {
                SCOPED_TRACE(testing::Message() << "Enemy" << e + 1 << " at start speed " << speed << (bulletTime ? " in bullet time" : ""));
                ShippedBattle b(e);
                b.enemy->speedStartAnimationAttack = speed;
                b.player->equipment->status->currentHp = 100000;  // the blow lands and is taken
                EXPECT_FALSE(b.telegraph->showing);
                b.enemy->Attack(b.enemy->directionAttack = D::Left);
                // Landing is detected by the first drop below this value, which works at any speed
                // and needs no knowledge of when the swing should hit.
                const int hpBefore = b.player->equipment->status->currentHp;
                // Larger than any real ring, so the first frame that is compared passes the check
                // that the ring only closes.
                float lastScale = 1e9f;
                int frames = 0;
                bool landed = false;
                while (!landed && frames < 2000) {
                    // Slowing the swing after twenty steps shows that the ring follows the swing
                    // itself. A ring timed once at the start would close too early.
                    if (bulletTime && frames == 20) b.manager->ActiveBulletTime(0.5f);
                    b.world->step();
                    ++frames;
                    // Hit points and ring are both read after the same step, which is what lets
                    // the test demand a scale of exactly 1 on the landing frame.
                    landed = b.player->equipment->status->currentHp < hpBefore;
                    if (frames < 3) continue;  // the swing starts in the frame after the call
                    ASSERT_TRUE(b.telegraph->showing) << "frame " << frames << ": the ring shows through the swing";
                    if (landed) {
                        EXPECT_FLOAT_EQ(b.telegraph->scale, 1.0f) << "the ring has closed on the frame the blow lands";
                    } else {
                        EXPECT_GT(b.telegraph->scale, 1.0f) << "frame " << frames << ": still open before the blow";
                        // Equality is allowed, so the ring may stand still for a frame but may not
                        // widen.
                        EXPECT_LE(b.telegraph->scale, lastScale) << "frame " << frames << ": it only closes";
                    }
                    lastScale = b.telegraph->scale;
                }
                ASSERT_TRUE(landed);
                b.frames(1);
                EXPECT_FALSE(b.telegraph->showing) << "gone once the blow has landed";
            }
}

TEST(BattleDifficulty, EachLevelScalesTheEnemyAndItsParryWindowAndNamesItselfOnce) {
    // The window of one swing, in normalized time of the slash.
    auto window = [](ShippedBattle& b) {
        // Fixing the start speed removes the level's own wind-up factor, so what remains to differ
        // between levels is the window.
        b.enemy->speedStartAnimationAttack = 1;
        b.enemy->Attack(b.enemy->directionAttack = D::Right);
        // -1 marks a moment not yet seen. A window that opens at 0.40 and closes at 0.55 of the
        // slash gives 0.15.
        float opened = -1, closed = -1;
        for (int i = 0; i < 400 && closed < 0; ++i) {
            b.world->step();
            const float t = b.enemy->animator->NormalizedTime();
            // The two conditions need opposite states of the flag, so one step cannot record both
            // the opening and the closing.
            if (b.enemy->isBrakeAction && opened < 0) opened = t;
            if (!b.enemy->isBrakeAction && opened >= 0) closed = t;
        }
        return closed - opened;
    };
    struct Level {
        int index;
        const char* line;
    };
    // A battle at a level, its enemy spawned with the level applied and its attack loop running.
    struct Spawned {
        // Kept along with the figures because the difficulty table used throughout the test is a
        // component inside the plain battle's world.
        std::unique_ptr<engine::World> world;
        float windUp = 0, minPause = 0, maxPause = 0;
        int attack = 0;
    };
    // ShippedBattle cannot serve here: it overwrites the pauses that are to be compared and clears
    // the log that holds the level's line. A failed load returns zeros, which the check on the
    // plain attack catches for the baseline.
    auto spawn = [](int level) {
        Spawned s;
        s.world = testsupport::makeWorld(testsupport::shippedAssets());
        SavePlayer::SaveSelectEnemy(*s.world, 2);
        s.world->store().setInt("Settings.Difficulty", level);
        if (!s.world->loadSceneNow("Match")) return s;
        for (int i = 0; i < 3; ++i) s.world->step();
        if (const EnemyController* e = GameManager::instance ? GameManager::instance->enemy.get() : nullptr) {
            s.windUp = e->speedStartAnimationAttack, s.minPause = e->minDeleyAttack, s.maxPause = e->maxDeleyAttack;
            s.attack = e->stat->attack;
        }
        return s;
    };
    // Normal is the baseline and is also one of the levels tested below, so its own round passes
    // only if its factors leave the figures unchanged.
    const Spawned plain = spawn(1);
    ASSERT_GT(plain.attack, 0);
    const auto* table = plain.world->find("Difficulty")->getComponent<BattleDifficulty>();
    ASSERT_EQ(table->levels.size(), 3u);
    float plainWindow = 0;
    {
        ShippedBattle normal(2, -1, 1);
        plainWindow = window(normal);
    }
    for (const Level l : {Level{0, "Difficulty : Easy"}, Level{1, "Difficulty : Normal"}, Level{2, "Difficulty : Hard"}}) {
        SCOPED_TRACE(l.line);
        const BattleDifficulty::Level& f = table->levels[static_cast<size_t>(l.index)];
        // Cleared before the spawn, so the count covers the loading and first steps of this one
        // battle.
        engine::Log::instance().clear();
        const Spawned at = spawn(l.index);
        EXPECT_EQ(engine::Log::instance().count(l.line), 1) << "one line names the level as the battle starts";
        EXPECT_FLOAT_EQ(at.windUp, plain.windUp * f.windUpSpeed);
        EXPECT_FLOAT_EQ(at.minPause, plain.minPause * f.pauses);
        EXPECT_FLOAT_EQ(at.maxPause, plain.maxPause * f.pauses);
        // The damage is rounded to the nearest whole number, halves away from zero. An attack of
        // 10 with a factor of 1.25 gives 12.5 and so 13, where plain truncation would give 12.
        EXPECT_EQ(at.attack, static_cast<int>(std::lround(static_cast<float>(plain.attack) * f.damage)));
        // The window needs a second battle, one whose attack loop is held off, so that no other
        // swing disturbs the measured one. The tolerance allows for sampling once per step.
        ShippedBattle b(2, -1, l.index);
        EXPECT_NEAR(window(b), plainWindow * f.parryWindow, 0.02f) << "the parry window's length";
    }
    EXPECT_NE(table->levels[0].parryWindow, 1.0f) << "Easy stretches the window";
    EXPECT_NE(table->levels[2].parryWindow, 1.0f) << "Hard shortens it";
    EXPECT_EQ(engine::Log::instance().count("Difficulty : Easy"), 0) << "the line belongs to its battle only";
}

TEST(DuelFeedback, EachEventRequestsItsEffectsAndSounds) {
    struct Case {
        const char* event;
        std::function<void(ShippedBattle&)> act;
        // Names that must appear. Each effect has to exist as an object and each sound has to have
        // played exactly once; anything beyond these lists goes unchecked.
        std::vector<const char*> effects, sounds;
    };
    const std::vector<Case> cases = {
        {"an ordinary parry",
         [](ShippedBattle& b) {
             b.enemy->directionAttack = D::Right;
             // Opens the parry window by hand, so no swing has to be played. The answers in these
             // tests flip up and down but keep left and right: Right is met by Right, Up_Left by
             // Down_Left.
             b.enemy->isBrakeAction = true;
             b.player->directionAttack = D::Right;
             engine::sendMessage(b.player->gameObject(), "PlayerBrakeAction");
         },
         {"ParryFlash", "TextParry"},
         {"Parry Clash", "Sword Hit Block"}},
        {"a perfect parry: the flash and the clash, its own banner instead of PARRY",
         [](ShippedBattle& b) {
             // One short of the threshold, so the parry that follows completes it. With a
             // threshold of 3 the count is set to 2 and this parry is the third.
             b.player->countParry = b.player->amountPerfectParry - 1;
             b.enemy->directionAttack = D::Up_Left;
             b.enemy->isBrakeAction = true;
             b.player->directionAttack = D::Down_Left;
             engine::sendMessage(b.player->gameObject(), "PlayerBrakeAction");
         },
         {"ParryFlash", "TextPerfectParry"},
         {"Parry Clash"}},
        {"the enemy's guard bounces a slash",
         [](ShippedBattle& b) {
             b.player->directionAttack = D::Left;
             b.enemy->GetDamage(D::Left, 10);
         },
         {"GuardSpark", "TextBlocked"},
         {"Guard Spark", "Sword Hit Block"}},
        {"a dodge",
         [](ShippedBattle& b) {
             b.player->getComponent<engine::Animator>()->Play("EvedeLeft");
             // The step lets the animator take up the dodge before the blow arrives.
             b.frames(1);
             b.player->GetDamage(D::Up, 10);
         },
         {},
         {"Dodge Whoosh"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        ShippedBattle b;
        c.act(b);
        // No step runs between the act and this search, so an effect must be spawned by the act
        // itself and cannot have expired yet.
        for (const char* effect : c.effects) EXPECT_NE(b.world->find(effect), nullptr) << effect;
        for (const char* sound : c.sounds) EXPECT_EQ(b.played(sound), 1) << sound;
        EXPECT_FALSE(engine::Log::instance().contains("is not found")) << "every name is registered";
    }
    // An ordinary parry says PARRY; nothing else does.
    ShippedBattle quiet;
    // A bounced slash has a banner of its own, which makes it a fitting event to show that PARRY
    // stays away.
    quiet.player->directionAttack = D::Left;
    quiet.enemy->GetDamage(D::Left, 10);
    EXPECT_EQ(quiet.world->find("TextParry"), nullptr);
}

// The defence buttons make no interface tap: the fighter's move is the answer to the press, and
// its own sounds (the whoosh of a dodge, the clash of a block) are not to be masked by a click
// on every press. The pause button, which opens an interface screen, still taps.
TEST(DuelFeedback, TheDefenceButtonsRaiseNoTapAndThePauseButtonDoes) {
    ShippedBattle b;
    std::vector<std::string> cues;
    // The cue arrives as a view, so it is copied into a string that outlasts the call.
    b.world->system<engine::AudioSystem>().setInterfaceHandler([&](std::string_view cue) { cues.emplace_back(cue); });
    auto tap = [&](const char* path) {
        const engine::ScreenRect r = b.world->system<engine::UiSystem>().screenRect(*b.world->find(path));
        // Aims at the middle of the button: a rectangle from x = 100 with a width of 60 is pressed
        // at 130.
        const engine::Vec2 at{r.x + r.width / 2, r.y + r.height / 2};
        b.world->input().pointerDown(at);
        // Press and release fall in different frames, as with a real finger, and the frames after
        // the release leave time for the button's reaction.
        b.frames(1);
        b.world->input().pointerUp(at);
        b.frames(20);
    };
    for (const char* button : {"Canvas/Controls/ButtonEvadeLeft", "Canvas/Controls/ButtonBlock", "Canvas/Controls/ButtonEvadeRight"}) {
        tap(button);
        // The list is not emptied between taps, so a cue raised late by one button still fails the
        // check after the next.
        EXPECT_EQ(cues, std::vector<std::string>{}) << button;
    }
    tap("Canvas/ButtonPause");
    EXPECT_EQ(cues, std::vector<std::string>{"Tap"});
}

TEST(DuelFeedback, TheStunMarkerCountsTheStunDownOverTheEnemyAndGoesWithIt) {
    ShippedBattle b;
    const float stun = b.enemy->stuntDuration;
    // The checks at half time need a stun long enough to span many steps.
    ASSERT_GT(stun, 1.0f);
    // Stops the enemy's own routines first, so the one started next is not competing with them for
    // the enemy's status.
    b.enemy->stopAllRoutines();
    b.enemy->startRoutine(b.enemy->WaitBrakeToStuntState(2.0f));
    ASSERT_TRUE(b.until([&] { return b.enemy->status == StatusState::Stunt; }, 3));
    EXPECT_EQ(b.played("Stun Stars"), 1);
    engine::GameObject* marker = b.world->find("StunMarker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->parent(), &b.enemy->gameObject()) << "it follows the enemy";
    auto* countdown = marker->getComponent<StunCountdown>();
    ASSERT_NE(countdown, nullptr);
    // The pips are counted in the marker itself, under its first child, so the test holds for a
    // ring of any size.
    const int pips = static_cast<int>(marker->children().front()->children().size());
    EXPECT_EQ(countdown->PipsLit(), pips) << "the whole stun ahead";
    b.frames(1);
    int lastLit = countdown->PipsLit();
    // Taken one step after the stun began. The tolerance on the remaining time below absorbs that
    // difference.
    const double begun = b.world->time().time;
    while (b.world->time().time - begun < stun * 0.5) {
        b.world->step();
        EXPECT_LE(countdown->PipsLit(), lastLit) << "pips only go out";
        lastLit = countdown->PipsLit();
    }
    // Integer division and a margin of one pip: a ring of 8 must show between 3 and 5.
    EXPECT_NEAR(countdown->PipsLit(), pips / 2, 1) << "half the stun, half the ring";
    EXPECT_NEAR(countdown->remaining, stun * 0.5, 0.05);
    ASSERT_TRUE(b.until([&] { return b.enemy->status == StatusState::Normal; }, stun));
    b.frames(1);
    EXPECT_EQ(b.world->find("StunMarker"), nullptr) << "gone with the stun";
}

TEST(DuelFeedback, BulletTimeGreysThePictureAndLowersThePitchForItsLength) {
    ShippedBattle b;
    auto* camera = b.world->find("Main Camera")->getComponent<engine::Camera>();
    auto* grade = b.world->find("Main Camera")->getComponent<BulletTimeGrade>();
    ASSERT_NE(grade, nullptr);
    auto& audio = b.world->system<engine::AudioSystem>();
    EXPECT_FLOAT_EQ(camera->gradeSaturation, 1);
    EXPECT_FLOAT_EQ(camera->gradeVignette, 0);

    b.manager->ActiveBulletTime(1.0f);
    // Long enough for the easing to finish and short enough to stay inside the bullet time just
    // started.
    b.frames(30);
    EXPECT_EQ(b.played("Bullet Time"), 1);
    EXPECT_NEAR(camera->gradeSaturation, grade->saturation, 1e-4) << "eased in within half a second";
    EXPECT_NEAR(camera->gradeVignette, grade->vignette, 1e-4);
    // Emptied so that the single play found next is the one requested here, at the lowered pitch.
    audio.clearPlays();
    SoundManager::instance->PlayingSound("Sword Hit Body", 1.0f);
    ASSERT_EQ(audio.plays().size(), 1u);
    EXPECT_FLOAT_EQ(audio.plays().back().pitch, grade->pitch);

    ASSERT_TRUE(b.until([&] { return !b.manager->isBulletTime; }, 2));
    b.frames(30);
    EXPECT_NEAR(camera->gradeSaturation, 1, 1e-4) << "the picture is back";
    EXPECT_NEAR(camera->gradeVignette, 0, 1e-4);
    SoundManager::instance->PlayingSound("Sword Hit Body", 1.0f);
    EXPECT_FLOAT_EQ(audio.plays().back().pitch, 1.0f);
}

TEST(ResultBanner, TheWinBannerShowsTheRewardPaidAndALossShowsNone) {
    for (bool win : {true, false}) {
        SCOPED_TRACE(win ? "win" : "loss");
        ShippedBattle b;
        // Known amounts replace whatever the store held, before the battle ends and the reward is
        // paid: 40 + 150 = 190.
        b.world->store().setInt("Reward", 150);
        b.world->store().setInt("MyMoney", 40);
        if (win) b.enemy->stat->currentHp = 0;
        else b.player->equipment->status->currentHp = 0;
        ASSERT_TRUE(b.until([&] { return b.manager->isEnd; }, 2));
        b.frames(2);
        // On a loss the strip stays inactive, so the lookup must include inactive objects to tell
        // a hidden strip from a missing one.
        engine::GameObject* strip = b.world->findIncludingInactive("Canvas/Result/Reward");
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->activeInHierarchy(), win);
        if (win) {
            EXPECT_EQ(b.world->find("Canvas/Result/Reward/Label")->getComponent<engine::Text>()->text, "Reward $150");
            EXPECT_EQ(b.world->store().getInt("MyMoney"), 190) << "what it shows is what was paid";
        }
    }
}

}  // namespace
