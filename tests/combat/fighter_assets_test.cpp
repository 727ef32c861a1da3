// The shipped fighter templates and animation controllers against what the fighters expect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "combat/send_message_with_animation.h"
#include "duel_fixture.h"
#include "platform/base/log.h"
#include "progress/equipment.h"
#include "support/shipped.h"

namespace {

using combattest::Duel;

// Loads the shipped animation controllers and fighter templates and checks their names, event
// times and numbers. Three tests read controller data through state() and eventTime() with no
// fight running, one steps a live Duel to see parameters switch states, and the last two spawn
// templates and read their component fields. The suffixes below are joined to "Slash_", "Damage_"
// and "Reflect_", so adding one demands three more states in both controllers. Each test builds
// its own world, so nothing carries over between them.
const char* const kSuffixes[] = {"UP", "Down", "Left", "Right", "Left_UP", "Right_UP", "Left_Down", "Right_Down"};

std::unique_ptr<engine::World> assetsWorld() {
    engine::WorldConfig cfg;
    cfg.assetsDir = testsupport::shippedAssets();
    return std::make_unique<engine::World>(std::move(cfg));
}

const engine::AnimationStateData& state(const engine::AnimationController& c, const std::string& name) {
    int i = c.stateIndex(name);
    // A negative index cast to size_t would become a huge one, so a missing name throws here and
    // fails the calling test with that name in the message.
    if (i < 0) throw std::runtime_error("no state " + name);
    return c.states[static_cast<size_t>(i)];
}

/// Time of the only event of that operation in the state, or -1 when it has none or several.
float eventTime(const engine::AnimationStateData& s, const std::string& operation) {
    float t = -1;
    int n = 0;
    for (const auto& e : s.events)
        if (e.operation == operation) {
            t = e.time;
            ++n;
        }
    // Two events at 0.2 and 0.5 leave t at 0.5 but n at 2, so the result is -1: a duplicated event
    // fails the callers' checks just as a missing one does.
    return n == 1 ? t : -1;
}

void expectSwingSound(const engine::AnimationStateData& s) {
    auto it = std::find_if(s.events.begin(), s.events.end(), [](const auto& e) { return e.operation == "PlaySound"; });
    // The iterator is dereferenced below, so the check has to be fatal. It leaves only this
    // helper, and the calling test goes on with its next suffix. Only the first "PlaySound" of the
    // state is judged.
    ASSERT_NE(it, s.events.end()) << s.name;
    const std::set<std::string> swings{"Sword Swing 1", "Sword Swing 2", "Sword Swing 3"};
    EXPECT_TRUE(swings.count(it->argument.text)) << s.name << " plays \"" << it->argument.text << "\"";
}

TEST(FighterAssets, BothControllersHoldEveryStateThePlayOperationsName) {
    auto world = assetsWorld();
    for (const char* name : {"PlayerController", "EnemyController"}) {
        SCOPED_TRACE(name);
        auto c = engine::loadAnimationController(*world, name);
        EXPECT_EQ(c->defaultState, "Idle");
        // Three groups by eight suffixes make 24 names for each controller.
        for (const char* group : {"Slash_", "Damage_", "Reflect_"})
            for (const char* suffix : kSuffixes) EXPECT_GE(c->stateIndex(std::string(group) + suffix), 0) << group << suffix;
        for (const char* s : {"Idle", "BlockDamage", "Dead"}) EXPECT_GE(c->stateIndex(s), 0) << s;
        EXPECT_GE(c->parameterIndex("IsDead"), 0);
    }
    // The evades and the held block exist for the player alone, so they are asked of this
    // controller and not in the shared loop above.
    auto player = engine::loadAnimationController(*world, "PlayerController");
    for (const char* s : {"EvedeLeft", "EvedeRight", "BlockLoop"}) EXPECT_GE(player->stateIndex(s), 0) << s;
    for (const char* p : {"EvedeLeft", "EvedeRight", "Block"}) EXPECT_GE(player->parameterIndex(p), 0) << p;
    EXPECT_GE(engine::loadAnimationController(*world, "EnemyController")->parameterIndex("IsBlock"), 0);
}

TEST(FighterAssets, EnemySlashesOpenAParryWindowAPersonCanMeetBeforeTheBlowLands) {
    auto world = assetsWorld();
    auto c = engine::loadAnimationController(*world, "EnemyController");
    for (const char* suffix : kSuffixes) {
        const auto& s = state(*c, std::string("Slash_") + suffix);
        SCOPED_TRACE(s.name);
        const float open = eventTime(s, "CanBrakeAction");
        const float close = eventTime(s, "CancelBrakeAction");
        const float hit = eventTime(s, "SendDamageToTarget");
        // Only the opening needs its own check for -1. With open at 0 or more, a missing close
        // makes the difference negative, and a missing hit makes close <= hit false.
        ASSERT_GE(open, 0);
        // Event times are in seconds of the unscaled animation, so faster playback shrinks the
        // window: 0.35 s played at 1.4 leaves 0.25 s.
        EXPECT_GE(close - open, 0.35f) << "at speed 1";
        EXPECT_LE(close, hit) << "the window closes before the blow lands";
        EXPECT_GT(open, 0.2f) << "the wind-up shows the direction before the window opens";
        expectSwingSound(s);
    }
}

TEST(FighterAssets, PlayerSlashesJudgeTheParryThenStrikeThenFreeTheSwipe) {
    auto world = assetsWorld();
    auto c = engine::loadAnimationController(*world, "PlayerController");
    for (const char* suffix : kSuffixes) {
        const auto& s = state(*c, std::string("Slash_") + suffix);
        SCOPED_TRACE(s.name);
        const float parry = eventTime(s, "PlayerBrakeAction");
        const float hit = eventTime(s, "SendDamageToTarget");
        const float swipe = eventTime(s, "PlayerCanSwipe");
        // As with the enemy, one check is enough: the chain parry < hit < swipe < length rises
        // from a value of 0 or more, so a -1 further along breaks it.
        ASSERT_GE(parry, 0);
        EXPECT_LT(parry, hit);
        EXPECT_LT(hit, swipe);
        EXPECT_LT(swipe, s.length) << "swipes come back before the slash ends";
        expectSwingSound(s);
    }
}

TEST(FighterAssets, ParametersDriveTheEvadesTheShieldAndDeath) {
    Duel duel;
    duel.player->enabled = false;  // its button reading would reset the parameters every frame
    const std::pair<const char*, const char*> moves[] = {
        {"EvedeLeft", "EvedeLeft"}, {"EvedeRight", "EvedeRight"}, {"Block", "BlockLoop"}};
    for (const auto& [parameter, target] : moves) {
        SCOPED_TRACE(parameter);
        // The parameter is up for a single frame, like a button pulse. It is lowered before the
        // checks so that the state has to find its own way back to "Idle".
        duel.playerAnimator->SetBool(parameter, true);
        duel.frames(1);
        duel.playerAnimator->SetBool(parameter, false);
        EXPECT_EQ(duel.playerAnimator->CurrentStateName(), target);
        EXPECT_GT(duel.framesUntil([&] { return duel.playerAnimator->IsName("Idle"); }, 120), 0) << "and back to Idle";
    }
    for (engine::Animator* a : {duel.playerAnimator, duel.enemyAnimator}) {
        // Death is tried from the middle of a slash, not from "Idle", because a fighter can die
        // while attacking.
        duel.enter(*a, "Slash_Left");
        a->SetBool("IsDead", true);
        duel.frames(1);
        EXPECT_EQ(a->CurrentStateName(), "Dead");
        // "IsDead" stays true meanwhile, so three more seconds show whether the state leaves by
        // itself when its animation runs out.
        duel.seconds(3);
        EXPECT_EQ(a->CurrentStateName(), "Dead") << "held";
    }
}

TEST(FighterAssets, EnemiesRiseInDifficultyAndStartAtFullHealth) {
    auto world = assetsWorld();
    std::vector<Status*> stats;
    std::vector<EnemyController*> enemies;
    // The order of the names matters: the loop at the end compares each enemy with the one before
    // it, so a new enemy belongs at its place in the difficulty.
    for (const char* name : {"Enemy1", "Enemy2", "Enemy3", "Enemy4", "Enemy6"}) {
        SCOPED_TRACE(name);
        engine::GameObject* o = world->spawn(name, {0, 0, 0}, engine::identityRotation());
        ASSERT_NE(o, nullptr);
        ASSERT_NE(o->getComponent<engine::Animator>(), nullptr);
        ASSERT_NE(o->getComponent<SendMessageWithAnimation>(), nullptr);
        auto* e = o->getComponent<EnemyController>();
        auto* s = o->getComponent<Status>();
        // Both pointers are used right below and stored for later, so a template lacking either
        // component ends the test here.
        ASSERT_TRUE(e && s);
        EXPECT_EQ(s->currentHp, s->hp);
        EXPECT_EQ(e->findPlayerName, "@Player");
        ASSERT_TRUE(e->pointDamageEffect);
        EXPECT_NE(e->pointDamageEffect.get(), o) << "a point inside the fighter";
        EXPECT_LE(e->minDeleyAttack, e->maxDeleyAttack);
        EXPECT_GT(e->speedStartAnimationAttack, 0);
        EXPECT_GT(e->stuntDuration, 0);
        EXPECT_EQ(e->speedAnimation, 1.0f);
        // Both vectors grow together, so index i means the same enemy in each.
        stats.push_back(s);
        enemies.push_back(e);
    }
    // Five enemies give four neighbouring pairs. The comparisons are strict, so two enemies with
    // equal attack fail. The longest pause has to shrink while the other numbers rise, since a
    // shorter wait makes the harder opponent.
    for (size_t i = 1; i < stats.size(); ++i) {
        EXPECT_GT(stats[i]->hp, stats[i - 1]->hp);
        EXPECT_GT(stats[i]->attack, stats[i - 1]->attack);
        EXPECT_GT(stats[i]->defense, stats[i - 1]->defense);
        EXPECT_LT(enemies[i]->maxDeleyAttack, enemies[i - 1]->maxDeleyAttack);
    }
}

TEST(FighterAssets, ThePlayerWearsAPieceForEveryCatalogueItemInItsSlot) {
    auto world = assetsWorld();
    engine::GameObject* o = world->spawn("PlayerFighter", {0, 0, 0}, engine::identityRotation());
    ASSERT_NE(o, nullptr);
    auto* c = o->getComponent<Controller>();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->findEnemyName, "@Enemy");
    ASSERT_NE(o->getComponent<SendMessageWithAnimation>(), nullptr);
    ASSERT_NE(o->getComponent<Status>(), nullptr);
    auto* e = o->getComponent<Equipment>();
    ASSERT_NE(e, nullptr);
    // The pairs hold pointers to the lists, so the loop reads the component's own entries and
    // copies none.
    const std::pair<const std::vector<Equipment::EquipmentObject>*, const char*> slots[] = {
        {&e->equipmentHeadList, "H"},       {&e->equipmentUpperBodyList, "UB"}, {&e->equipmentLowerBodyList, "LB"},
        {&e->equipmentOneHandList, "1H"},   {&e->equipmentTwoHandList, "2H"},   {&e->equipmentSheildList, "SH"}};
    std::set<engine::GameObject*> pieces;
    for (const auto& [list, prefix] : slots) {
        ASSERT_EQ(list->size(), 5u) << prefix;
        for (size_t i = 0; i < list->size(); ++i) {
            const auto& entry = (*list)[i];
            // Pads the number to four digits: prefix "UB" with i = 0 gives "UB0001", and i = 9
            // would give "UB0010". List order counts too, as entry i must carry number i + 1.
            const std::string id = prefix + std::string(i + 1 < 10 ? "000" : "00") + std::to_string(i + 1);
            EXPECT_EQ(entry.itemID, id);
            ASSERT_TRUE(entry.itemObject) << id;
            EXPECT_EQ(entry.itemObject->name(), id);
            // The set is keyed by object, not by name. Six slots of five make 30, and a piece
            // shared by two entries would leave 29.
            pieces.insert(entry.itemObject.get());
        }
    }
    EXPECT_EQ(pieces.size(), 30u) << "every item has its own piece";
}

}  // namespace
