// The autoplay bot: its answers to the enemy's blows, checked against the game's own rules, and
// whole headless runs from a fresh save (the stage table won, a slow bot losing, repeatability,
// a screen it cannot leave).
#include <algorithm>
#include <set>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "bot_run.h"
#include "combat/controller.h"
#include "combat/game_manager.h"
#include "combat/enemy_controller.h"
#include "combat/moveset.h"
#include "platform/scene/template.h"
#include "combat/send_message_with_animation.h"
#include "platform/systems/animation.h"
#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "progress/equipment.h"
#include "progress/save_player.h"

namespace {

using namespace bottest;
using D = DirectionTouch;

// The eight directions a blow or swipe can have. Null is left out, because the tests that loop
// over this list need a real attack; it has a check of its own below.
constexpr D kDirections[] = {D::Up, D::Down, D::Left, D::Right, D::Up_Left, D::Up_Right, D::Down_Left, D::Down_Right};

// Ties three pieces together for every attack: the answer looked up for it, the rule that judges a
// parry, and the drag that the bot's finger makes. If one of them changed alone, the bot would
// swipe in a direction that no longer parries.
TEST(BotAnswers, TheParrySwipeIsReadAsTheSwipeThatParriesEachAttack) {
    for (D attack : kDirections) {
        SCOPED_TRACE(engine::enumName(attack));
        const D swipe = SendMessageWithAnimation::ParryAnswer(attack);
        // The swipe comes first and the attack second.
        EXPECT_TRUE(SendMessageWithAnimation::IsParry(swipe, attack));
        // The bot's drag, from anywhere, through the same classifier the player fighter uses.
        for (engine::Vec3 from : {engine::Vec3{640, 400, 0}, engine::Vec3{3, 700, 0}}) {
            // The drag is an offset, not an end point, so it is added to the start. Both starts,
            // one of them close to the left edge, must be read as the same direction.
            const engine::Vec2 drag = app::swipeDrag(swipe);
            EXPECT_EQ(TouchHandle::GetTouchDirection(from, from + engine::Vec3{drag.x, drag.y, 0}, 10, {}), swipe);
        }
    }
    // With no attack there is nothing to answer, and the result is no swipe.
    EXPECT_EQ(SendMessageWithAnimation::ParryAnswer(D::Null), D::Null);
}

// A small battle on the shipped battle scene, to hold the bot's evades against the fighter's
// own judgement of a blow.
class ShippedMatch : public ::testing::Test {
protected:
    // Loads the battle and steps it once before the manager and the player are looked up. A failed
    // ASSERT here is fatal, and GoogleTest then skips the test body, so the body never runs with a
    // null player.
    void SetUp() override {
        engine::WorldConfig config;
        config.assetsDir = shippedAssets();
        world = std::make_unique<engine::World>(std::move(config));
        ASSERT_TRUE(world->loadSceneNow("Match"));
        world->step();
        ASSERT_NE(GameManager::instance, nullptr);
        player = GameManager::instance->player.get();
        ASSERT_NE(player, nullptr);
        stats = player->equipment->status.get();
        animator = player->gameObject().getComponent<engine::Animator>();
    }
    // Owns everything the pointers below refer to. They are borrowed from its loaded scene and are
    // valid only while that scene lives.
    std::unique_ptr<engine::World> world;
    Controller* player = nullptr;
    Status* stats = nullptr;
    engine::Animator* animator = nullptr;
};

TEST_F(ShippedMatch, TheEvadeTheBotPicksEscapesEveryAttack) {
    for (D attack : kDirections) {
        SCOPED_TRACE(engine::enumName(attack));
        // The health is read afresh for each attack, so one blow that lands fails its own
        // direction and not those after it.
        const int hp = stats->currentHp;
        // The bot's own choice picks the clip, so the test covers the decision and the fighter's
        // rule together.
        animator->Play(app::evadeLeftEscapes(attack) ? "EvedeLeft" : "EvedeRight");
        // The step lets the evade take effect before the blow is judged.
        world->step();
        // The blow is delivered directly, without an enemy, so timing and reach play no part in
        // the result.
        player->GetDamage(attack, 50);
        EXPECT_EQ(stats->currentHp, hp);
        EXPECT_EQ(player->statusState, StatusState::Normal);
    }
}

TEST(BotLines, ParseQuotedAndBareFieldsAndRefuseOtherLines) {
    // In a raw string the backslashes reach the parser as they are, so the stage name really
    // contains escaped quotes.
    auto battle = app::parseBotLine(R"([bot] battle 3 stage="Stage \"A\" 1" enemy="Enemy2" result=win money=210)");
    ASSERT_TRUE(battle);
    EXPECT_EQ(battle->kind, "battle");
    // The bare number after the kind has no name of its own and is kept under "n".
    EXPECT_EQ(battle->fields.at("n"), "3");
    EXPECT_EQ(battle->fields.at("stage"), "Stage \"A\" 1");
    EXPECT_EQ(battle->fields.at("result"), "win");
    EXPECT_EQ(battle->fields.at("money"), "210");
    // Refused in turn: another tag, no tag at all, a quote that never closes, and a tag with no
    // kind after it.
    for (const char* other : {"[log] Parry", "battle 1 stage=\"S\"", "[bot] battle 1 stage=\"unterminated", "[bot] "})
        EXPECT_FALSE(app::parseBotLine(other)) << other;
}

// The stage table of the shipped stage selection, in unlock order.
std::vector<std::string> stageNames() {
    std::ifstream in(shippedAssets() + "/scenes/GameScene.json");
    nlohmann::json scene = nlohmann::json::parse(in);
    std::vector<std::string> names;
    // Only top-level objects are searched. Those without components count as having an empty list,
    // so the lookup doesn't throw on them.
    for (const auto& o : scene["objects"])
        for (const auto& c : o.value("components", nlohmann::json::array()))
            if (c["type"] == "SelectStage")
                for (const auto& s : c["stage"]) names.push_back(s["stageName"]);
    return names;
}

TEST(BotRunHeadless, FromAFreshSaveWinsEveryStageShopsAndClosesEveryHouseAd) {
    TempDir dir("bot");
    const std::string save = dir.file("save.db");
    // No time limit is given, so the run has to end by itself, and the reason "passed" shows that
    // it did.
    BotRun run = runBot(save, {});
    ASSERT_EQ(run.code, 0) << run.err;
    auto end = run.of("end");
    ASSERT_EQ(end.size(), 1u) << run.out;
    EXPECT_EQ(end[0].fields["reason"], "passed");

    const std::vector<std::string> stages = stageNames();
    ASSERT_FALSE(stages.empty());
    std::map<std::string, int> wins;
    // Not const, because fields is read with [], which adds an empty entry when the name is
    // missing. A missing field then fails the comparison instead of throwing.
    auto battles = run.of("battle");
    for (auto& b : battles)
        if (b.fields["result"] == "win") ++wins[b.fields["stage"]];
    // The run has returned by now, so the file is opened to see what was really stored.
    auto store = engine::SettingsStore::open(save);
    for (const std::string& stage : stages) {
        // Exactly one win each: a stage never won counts as 0, and one won twice would fail as
        // well.
        EXPECT_EQ(wins[stage], 1) << stage;
        EXPECT_EQ(store->getInt(stage), 1) << stage;
    }
    // Each battle's fade-out showed a house ad, and the bot closed it: the game went on.
    EXPECT_EQ(engine::Log::instance().count("Interstitial ad full screen content closed."), static_cast<int>(battles.size()));

    // What it bought it owns and, the last of each slot, wears.
    auto bought = run.of("bought");
    ASSERT_FALSE(bought.empty()) << "a whole table pays for something";
    // The commas at both ends let the first and last items match like the others, and they stop
    // partial matches. In ",H0001,UB0001," a search for ",B0001," finds nothing, although UB0001
    // contains it.
    const std::string inventory = "," + store->getText("Inventory") + ",";
    std::map<std::string, std::string> lastOfSlot;
    for (auto& b : bought) {
        EXPECT_NE(inventory.find("," + b.fields["item"] + ","), std::string::npos) << b.fields["item"];
        // Purchases are read in order, so a later one in the same slot replaces the earlier one.
        lastOfSlot[b.fields["slot"]] = b.fields["item"];
    }
    // Maps the slot names of the bot's lines to the keys of the save. The keys must be spelled
    // exactly as they are stored, ItemID_Sheild included. A slot missing here makes at() throw, so
    // a new slot needs a row.
    const std::map<std::string, std::string> slotKey = {
        {"Helm", "ItemID_Head"},          {"TopArmor", "ItemID_Upper_Body"},      {"LowArmor", "ItemID_Lower_Body"},
        {"OneHandWeapon", "ItemID_One_Hand"}, {"TwoHandWeapon", "ItemID_Two_Hand"}, {"Shield", "ItemID_Sheild"}};
    for (const auto& [slot, item] : lastOfSlot) EXPECT_EQ(store->getText(slotKey.at(slot)), item) << slot;
}

TEST(BotRunHeadless, ASlowBotLosesBattles) {
    TempDir dir("bot");
    BotRun run = runBot(dir.file("save.db"), {"--bot-reaction", "0.6", "--seconds", "400"});
    ASSERT_EQ(run.code, 0) << run.err;
    int losses = 0;
    // The comparison adds 1 for a loss and 0 for anything else.
    for (auto& b : run.of("battle")) losses += b.fields["result"] == "lose";
    EXPECT_GE(losses, 1) << run.out;
    auto end = run.of("end");
    ASSERT_EQ(end.size(), 1u);
    // Running out of the given seconds is a normal end, with exit code 0, unlike getting stuck.
    EXPECT_EQ(end[0].fields["reason"], "time");
}

TEST(BotRunHeadless, TwoLossesInARowSendItBackToTheHighestStageItHasWon) {
    // A slow bot meets a stage it cannot win: after each second loss in a row there it replays
    // the highest stage won before it, once, for the money, then tries again.
    TempDir dir("bot");
    BotRun run = runBot(dir.file("save.db"), {"--bot-reaction", "0.8", "--seconds", "2500"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::vector<std::string> stages = stageNames();
    // The position in the unlock order, which is what makes one stage higher than another. An
    // unknown name would give the size of the list.
    auto index = [&](const std::string& name) { return std::find(stages.begin(), stages.end(), name) - stages.begin(); };
    auto battles = run.of("battle");
    std::set<std::string> won;
    std::string last;
    int inRow = 0, replays = 0;
    // Stops before the last battle, since each one is judged by the battle after it. Adding to i
    // rather than subtracting from the size keeps an empty list from wrapping around.
    for (size_t i = 0; i + 1 < battles.size(); ++i) {
        const std::string stage = battles[i].fields["stage"];
        const bool win = battles[i].fields["result"] == "win";
        if (win) won.insert(stage);
        // Losing A twice gives 1 and then 2, while losing A and then B gives 1 both times, because
        // the count starts again on another stage. A win sets it to 0.
        inRow = win ? 0 : (stage == last ? inRow : 0) + 1;
        last = stage;
        if (inRow < 2) continue;
        std::string highest;
        // Of the stages won so far, keeps the one furthest along that still comes before the lost
        // stage.
        for (const std::string& w : won)
            if (index(w) < index(stage) && (highest.empty() || index(w) > index(highest))) highest = w;
        // With nothing won earlier there would be no stage to go back to, and the rule could not
        // be checked.
        ASSERT_FALSE(highest.empty());
        EXPECT_EQ(battles[i + 1].fields["stage"], highest) << "battle " << i + 2 << " after two losses on " << stage;
        ++replays;
        // The pair of losses is used up, so it takes two new ones to call for the next replay.
        inRow = 0;
        // The time limit may end the run right after the replay, and then there is no third battle
        // to compare.
        if (i + 2 < battles.size()) {
            EXPECT_EQ(battles[i + 2].fields["stage"], stage) << "then back to " << stage;
        }
    }
    // Without this the test would pass even if the bot never lost twice in a row.
    EXPECT_GE(replays, 2) << run.out;
}

TEST(BotRunHeadless, TheSameSeedPlaysTheSameGame) {
    TempDir dir("bot");
    auto lines = [&](const char* seed) {
        // All three runs share one save path. The fresh-save option that runBot passes makes each
        // of them start from nothing, so the seed is the only difference.
        return runBot(dir.file("save.db"), {"--seed", seed, "--seconds", "150"}).lines;
    };
    const std::vector<std::string> first = lines("7");
    // Two empty runs would also be equal, so there must be something to compare.
    ASSERT_GE(first.size(), 4u) << "a few battles and purchases to compare";
    EXPECT_EQ(lines("7"), first);
    EXPECT_NE(lines("8"), first) << "the seed reaches the game";
}

TEST(BotRunHeadless, AScreenItCannotLeaveStopsTheRunWithTheScreenNamed) {
    // The shipped assets, with a title screen that never shows its play button.
    TempDir assetsCopy("bot-assets", /*copyShippedAssets=*/true), dir("bot");
    const std::string assets = assetsCopy.path();
    const std::string title = assets + "/scenes/Title.json";
    nlohmann::json scene = nlohmann::json::parse(std::ifstream(title));
    // A named std::function, because the lambda calls itself to go down into the children.
    std::function<void(nlohmann::json&)> dropPlay = [&](nlohmann::json& objects) {
        // The loop header has no increment: erase already returns the next element, and stepping
        // again would skip one.
        for (auto it = objects.begin(); it != objects.end();) {
            if ((*it)["name"] == "ButtonPlay") {
                it = objects.erase(it);
                continue;
            }
            // Only objects that stay are searched further; a dropped one takes its children with
            // it.
            if (it->contains("children")) dropPlay((*it)["children"]);
            ++it;
        }
    };
    dropPlay(scene["objects"]);
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before the run loads it.
    std::ofstream(title) << scene.dump();

    BotRun run = runBot(dir.file("save.db"), {"--seconds", "300"}, assets);
    EXPECT_EQ(run.code, 1);
    EXPECT_NE(run.err.find("autoplay: stuck on the screen \"Title\""), std::string::npos) << run.err;
    auto end = run.of("end");
    ASSERT_EQ(end.size(), 1u);
    // The reason is "stuck" and not "time", so the bot gave up by itself before the 300 seconds
    // were over. The end line is printed for a failed run too.
    EXPECT_EQ(end[0].fields["reason"], "stuck");
}

}  // namespace

namespace {

// Against the moveset enemies on the shipped battle scene the bot sees the heavy blow's mark and
// steps aside: no heavy blow lands on it.
TEST(BotAgainstMovesets, TheHeavyBlowsMarkMeansDodge) {
    // Each enemy gets a world of its own, so the second fight doesn't begin with the wounds of the
    // first.
    for (const char* enemy : {"Enemy5", "Boss1"}) {
        SCOPED_TRACE(enemy);
        engine::WorldConfig config;
        config.assetsDir = shippedAssets();
        engine::World world(std::move(config));
        ASSERT_TRUE(world.loadSceneNow("Match"));
        // No stage uses the enemy yet: it joins the battle's list before the battle starts.
        engine::GameObject* managers = world.find("GameManager");
        ASSERT_NE(managers, nullptr);
        auto* list = managers->getComponent<GameManager>();
        ASSERT_NE(list, nullptr);
        list->enemyList.push_back(world.loadTemplate(enemy));
        // The choice is saved as an index into the list, and the enemy was just appended, so its
        // index is the size minus one. This has to come before the first step, in which the battle
        // sets itself up.
        SavePlayer::SaveSelectEnemy(world, static_cast<int32_t>(list->enemyList.size() - 1));
        world.step();
        GameManager* gm = GameManager::instance;
        ASSERT_TRUE(gm && gm->enemy);
        ASSERT_NE(gm->enemy->gameObject().getComponent<Moveset>(), nullptr);
        std::ostringstream out;
        app::Autoplay bot(world, {.reaction = 0.15, .accuracy = 1.0, .seed = 3, .difficulty = 1, .onlyStage = {}, .untilStage = {}, .finger = {}}, out);
        int heavies = 0, heavyHits = 0;
        bool wasHeavy = false;
        int hpBefore = 0;
        // The cap is 12000 frames, 200 seconds at 60 frames a second, so a fight that never ends
        // can't hang the test.
        for (int frame = 0; frame < 60 * 200; ++frame) {
            // The bot acts before the step, so the step already sees its input.
            bot.tick();
            world.step();
            // The manager is looked up again after every step, since the battle may be over or its
            // fighters gone by then.
            gm = GameManager::instance;
            if (!gm || !gm->enemy || !gm->player || gm->isEnd) break;
            const auto* moveset = gm->enemy->getComponent<Moveset>();
            ASSERT_NE(moveset, nullptr);
            const int hp = gm->player->equipment->status->currentHp;
            // The first frame of a heavy blow: count it and remember the health to compare with.
            if (moveset->heavy && !wasHeavy) ++heavies, hpBefore = hp;
            // The first frame after it: lower health means that something landed meanwhile. With
            // 100 at the start and 60 now, the blow counts as a hit.
            if (!moveset->heavy && wasHeavy && hp < hpBefore) ++heavyHits;
            // Has to follow both checks above, which compare this frame with the one before.
            wasHeavy = moveset->heavy;
            // Four blows are enough, but the loop waits until the fourth is over so that its
            // outcome has been counted.
            if (heavies >= 4 && !moveset->heavy) break;
        }
        // Zero hits would prove nothing in a fight without heavy blows.
        EXPECT_GE(heavies, 2) << "the fight saw heavy blows";
        EXPECT_EQ(heavyHits, 0);
    }
}

}  // namespace
