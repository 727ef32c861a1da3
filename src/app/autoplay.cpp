#include "app/autoplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>
#include <set>
#include <vector>

#include "backend/ads/offline_ad_network.h"
#include "combat/controller.h"
#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "combat/send_message_with_animation.h"
#include "hud/blow_telegraph.h"
#include "hud/move_cue.h"
#include "hud/parry_cue.h"
#include "menus/select_stage.h"
#include "platform/systems/animation.h"
#include "platform/base/log.h"
#include "platform/scene/template.h"
#include "platform/systems/ui.h"
#include "progress/equipment.h"
#include "progress/item_object.h"
#include "progress/save_player.h"
#include "progress/shop_manager.h"

namespace app {


// The direction of the slash state `state` plays, read off its name as a player reads the swing
// (Null for any other state).
DirectionTouch slashDirection(const std::string& state) {
    const AnimationDirection& a = AnimationDirection::Instance();
    using D = DirectionTouch;
    const std::pair<const std::string*, D> slashes[] = {
        {&a.animSlashUpName, D::Up},          {&a.animSlashDownName, D::Down},          {&a.animSlashLeftName, D::Left},
        {&a.animSlashRightName, D::Right},    {&a.animSlashLeftUpName, D::Up_Left},     {&a.animSlashRightUpName, D::Up_Right},
        {&a.animSlashLeftDownName, D::Down_Left}, {&a.animSlashRightDownName, D::Down_Right}};
    for (const auto& [name, direction] : slashes)
        if (*name == state) return direction;
    return D::Null;
}

engine::Vec2 swipeDrag(DirectionTouch swipe) {
    // Long enough to leave the 10-pixel dead zone on the first move. A vertical swipe leans a
    // little to the right: a drag with no horizontal travel at all reads as no direction.
    using D = DirectionTouch;
    switch (swipe) {
        case D::Up: return {6, 120};
        case D::Down: return {6, -120};
        case D::Left: return {-120, 0};
        case D::Right: return {120, 0};
        case D::Up_Left: return {-85, 85};
        case D::Up_Right: return {85, 85};
        case D::Down_Left: return {-85, -85};
        case D::Down_Right: return {85, -85};
        default: return {0, 0};
    }
}

bool evadeLeftEscapes(DirectionTouch attack) {
    // The left evade fails only against the right-hand family of blows.
    return attack != DirectionTouch::Right && attack != DirectionTouch::Up_Right && attack != DirectionTouch::Down_Right;
}

std::optional<BotLine> parseBotLine(std::string_view line) {
    constexpr std::string_view prefix = "[bot] ";
    if (line.substr(0, prefix.size()) != prefix) return std::nullopt;
    line.remove_prefix(prefix.size());
    BotLine out;
    size_t i = 0;
    auto skipSpaces = [&] {
        while (i < line.size() && line[i] == ' ') ++i;
    };
    auto word = [&] {
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '=') ++i;
        return std::string(line.substr(start, i - start));
    };
    out.kind = word();
    if (out.kind.empty()) return std::nullopt;
    while (true) {
        skipSpaces();
        if (i >= line.size()) break;
        std::string key = word();
        if (i >= line.size() || line[i] != '=') {
            if (key.empty() || out.fields.count("n")) return std::nullopt;
            out.fields["n"] = key;  // the battle's number
            continue;
        }
        ++i;
        std::string value;
        if (i < line.size() && line[i] == '"') {
            ++i;
            for (; i < line.size() && line[i] != '"'; ++i) {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                value += line[i];
            }
            if (i >= line.size()) return std::nullopt;  // unterminated
            ++i;
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ') ++i;
            value = std::string(line.substr(start, i - start));
        }
        if (key.empty()) return std::nullopt;
        out.fields[key] = value;
    }
    return out;
}

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// A non-battle screen on which nothing happens for this long means the bot cannot go on.
constexpr double kStuckSeconds = 60;
// A press that did not leave its screen is made again after this long.
constexpr double kRetrySeconds = 10;
// The fewest snapshots per second of reaction the view keeps (window frame rates up to this).
constexpr double kMaxViewRate = 240;
// Safety margin on the parry: the enemy's swing speeds up while it ramps, so its window closes a
// little sooner than its current speed tells.
constexpr float kParryMargin = 0.05f;
// Slot of each shop tab, in the order the shop's tab operations are listed.
constexpr std::array<const char*, 6> kTabOperations = {"ButtonItemListHead", "ButtonItemListUpperBody",
                                                       "ButtonItemListLowerBody", "ButtonItemList1Hand",
                                                       "ButtonItemList2Hand", "ButtonItemListShield"};
constexpr std::array<const char*, 6> kSlotNames = {"Helm", "TopArmor", "LowArmor", "OneHandWeapon", "TwoHandWeapon", "Shield"};
// The swipes used on a stunned enemy, in turn (the direction of a blow does not change its damage).
constexpr std::array<DirectionTouch, 8> kStrikes = {DirectionTouch::Right, DirectionTouch::Left, DirectionTouch::Up_Right,
                                                    DirectionTouch::Down_Left, DirectionTouch::Up, DirectionTouch::Down,
                                                    DirectionTouch::Up_Left, DirectionTouch::Down_Right};

std::string quoteText(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string fixed2(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The last whole number in a label ("$250" -> 250, "HP : +-5" -> -5); none without digits.
std::optional<int> lastNumber(std::string_view text) {
    size_t end = text.find_last_of("0123456789");
    if (end == std::string_view::npos) return std::nullopt;
    size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    long long v = 0;
    for (size_t i = start; i <= end; ++i) v = std::min<long long>(v * 10 + (text[i] - '0'), INT32_MAX);
    if (start > 0 && text[start - 1] == '-') v = -v;
    return static_cast<int>(v);
}

// Seconds until the current state of `a` reaches its event `operation` (negative once passed),
// when the fighter's own speed factor `speed` and the game time scale `scale` stay as they are;
// infinity when the state has no such event or stands still. The animator's playback speed lags
// a frame behind those two (the fighter sets it in its next per-frame step), so it is not used.
float secondsToEvent(const engine::Animator& a, std::string_view operation, float speed, float scale) {
    const engine::AnimationController* data = a.data();
    if (!data) return kInfinity;
    int index = data->stateIndex(a.CurrentStateName());
    if (index < 0) return kInfinity;
    const engine::AnimationStateData& state = data->states[static_cast<size_t>(index)];
    float rate = speed * scale * state.speed;
    if (rate <= 0) return kInfinity;
    for (const engine::AnimationEvent& e : state.events)
        if (e.operation == operation) return (e.time - a.stateTime()) / rate;
    return kInfinity;
}

// What the bot saw at the end of one frame. The bot acts on the snapshot `reaction` seconds old.
struct Snapshot {
    double time = 0;     // unscaled engine time at the end of the frame
    uint32_t scene = 0;  // serial of the scene instance
    bool adOpen = false;
    // The battle (fighting: both fighters up and the outcome open).
    bool fighting = false;
    bool playerFree = false, playerCanSwipe = false, playerIdle = false;
    int32_t playerBlock = 0, playerDefense = 0;
    bool enemyStunned = false;
    bool enemySlashing = false;
    uint32_t attack = 0;  // serial of the enemy's current swing
    DirectionTouch enemyDirection = DirectionTouch::Null;
    bool windowOpen = false;
    bool heavyCue = false;  // the heavy blow's mark shows: only an evade escapes it
    bool ringShown = false;  // the ring of a blow on its way
    float toClose = kInfinity, toHit = kInfinity;  // seconds, at the swing's current speed, to the window's end and the blow
    float swingRate = 0, swingSpeedUp = 0;  // the swing's speed as seen (the fighter's factor x the time scale), and its rise per second
    int32_t enemyAttack = 0;
};

// One finger: a short sequence of pointer events, one per frame, at canvas points (fed in window
// pixels, so a letterboxed window is tapped where its canvas shows the button).
class Hand {
public:
    bool busy() const { return next_ < count_; }
    void tap(engine::Vec2 at) {
        steps_[0] = {Kind::Down, at};
        steps_[1] = {Kind::Up, at};
        count_ = 2;
        next_ = 0;
    }
    void swipe(engine::Vec2 from, engine::Vec2 drag) {
        steps_[0] = {Kind::Down, from};
        steps_[1] = {Kind::Move, from + drag};
        steps_[2] = {Kind::Up, from + drag};
        count_ = 3;
        next_ = 0;
    }
    /// Feeds the next event to `finger` when it is set, else to `input`; true when it was the
    /// last of the gesture.
    bool feed(engine::Input& input, const std::function<void(FingerStep, engine::Vec2)>& finger) {
        const Step& s = steps_[next_++];
        if (finger) {
            finger(s.kind, s.at);
            return !busy();
        }
        switch (s.kind) {
            case Kind::Down: input.pointerDown(input.windowPoint(s.at)); break;
            case Kind::Move: input.pointerMove(input.windowPoint(s.at)); break;
            case Kind::Up: input.pointerUp(input.windowPoint(s.at)); break;
        }
        return !busy();
    }

private:
    using Kind = FingerStep;
    struct Step {
        Kind kind = Kind::Down;
        engine::Vec2 at{0, 0};
    };
    std::array<Step, 3> steps_{};
    int count_ = 0, next_ = 0;
};

struct ShopItem {
    std::string id, name;
    int slot = 0;
    int price = 0, hp = 0, attack = 0, defense = 0, block = 0;
    bool owned = false, equipped = false;
    int score() const { return hp + 10 * (attack + defense) + 5 * block; }
};

// One visit of the shop: read every item off the detail panel, then buy or put on upgrades.
struct ShopVisit {
    enum class Step { Tab, Collect, Read, Decide, Selected, Bought, Used };
    Step step = Step::Tab;
    int slot = 0;                           // tab being read
    int shownSlot = -1;                     // group on screen
    std::vector<engine::Ref<ItemObject>> group;  // the shown group's buttons, in order
    size_t next = 0;                        // next button of `group` to read
    bool tapped = false;                    // a button of `group` was tapped and awaits reading
    std::vector<ShopItem> items;
    std::set<int> skipped;                  // items that could not be bought or put on
    int target = -1;
    int moneyBefore = 0;
};

struct BattleRecord {
    engine::Ref<GameManager> manager;
    bool reported = false;
    double startedAt = 0;
    std::string stage, enemy;
    int32_t reward = 0;
    int32_t lastHp = 0;
    bool braked = false;
    int hits = 0, parries = 0, perfect = 0;
};

}  // namespace

struct Autoplay::Impl {
    Impl(engine::World& w, const AutoplaySettings& s, std::ostream& o)
        : world(w), settings(s), out(o), rng(s.seed ^ 0x9E3779B97F4A7C15ull) {
        ring.resize(static_cast<size_t>(std::ceil(std::max(0.0, s.reaction) * kMaxViewRate)) + 4);
    }

    engine::World& world;
    AutoplaySettings settings;
    std::ostream& out;
    engine::Random rng;
    Hand hand;

    // The view: snapshots of the last frames, newest at `head`.
    std::vector<Snapshot> ring;
    size_t head = 0, filled = 0;
    double lastActionAt = -1;  // time at which the bot's last gesture ended

    // The scene instance.
    uint32_t sceneSerial = 0;
    std::string sceneName;
    engine::ObjectRef sceneToken;
    bool sceneHasToken = false;
    double sceneEnteredAt = 0;
    double lastPressAt = 0;  // the bot's last tap
    bool leaving = false;  // a press that leaves this screen was made
    double leavingSince = 0;
    const char* waiting = "the first screen";

    // The battle being watched.
    BattleRecord battle;
    uint32_t attackSerial = 0;
    bool wasSlashing = false;
    engine::Ref<ParryCue> cue;  // the battle's parry cue, found again in each battle
    engine::Ref<MoveCue> moveCue;  // the battle's move cue (its heavy-blow mark), likewise
    engine::Ref<BlowTelegraph> telegraph;  // the ring that closes on each blow
    float lastSwingTime = 0;
    float lastSwingRate = 0;      // the swing's speed seen in the last frame (0: no swing)
    double lastSwingSeenAt = 0;
    uint32_t answered = 0;  // the last swing answered
    uint32_t cued = 0;      // the last swing whose parry window was seen open
    size_t strike = 0;
    engine::LogCursor logSeen;  // the battle's log lines read so far
    std::vector<engine::Button*> buttons;  // reused scratch

    // Progress.
    bool wantShop = false;
    std::string pendingStage;
    int32_t pendingReward = 0;
    int battles = 0, wins = 0, losses = 0;
    // Losses in a row on the stage last played; at two the bot replays its highest won stage once.
    std::string lastStage;
    int lossesInRow = 0;
    bool passed = false;
    bool stuck = false;
    std::string stuckWhy;
    ShopVisit shop;

    double now() const { return world.time().unscaledTime; }

    // --- seeing ---------------------------------------------------------------------------

    engine::GameObject* lastRoot() const {
        const auto& roots = world.roots();
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            if (!(*it)->destroyed()) return *it;
        return nullptr;
    }

    // The open house ad's close button, or none. Looked up by hand: a path search allocates.
    engine::GameObject* adCloseButton() const {
        constexpr std::string_view path = backend::OfflineAdNetwork::CloseButtonPath;
        const std::string_view root = path.substr(0, path.find('/'));
        for (engine::GameObject* r : world.roots()) {
            if (r->destroyed() || r->name() != root || !r->activeInHierarchy()) continue;
            engine::GameObject* close = r->findChild(path.substr(root.size() + 1));
            if (close && close->activeInHierarchy()) return close;
        }
        return nullptr;
    }

    void updateScene() {
        const std::string& name = world.activeSceneName();
        if (name == sceneName && !(sceneHasToken && !sceneToken)) return;
        ++sceneSerial;
        sceneName = name;
        engine::GameObject* token = lastRoot();
        sceneToken = token;
        sceneHasToken = token != nullptr;
        sceneEnteredAt = now();
        leaving = false;
        shop = ShopVisit{};
    }

    void observe() {
        updateScene();
        Snapshot s;
        s.time = now();
        s.scene = sceneSerial;
        s.adOpen = adCloseButton() != nullptr;
        watchBattle(s);
        head = (head + 1) % ring.size();
        ring[head] = s;
        filled = std::min(filled + 1, ring.size());
    }

    // The newest snapshot at least `reaction` seconds old (the oldest kept when none is).
    const Snapshot* view() const {
        if (filled == 0) return nullptr;
        const double want = now() - settings.reaction + 1e-9;
        size_t i = head;
        for (size_t n = 0; n < filled; ++n) {
            if (ring[i].time <= want) return &ring[i];
            if (n + 1 < filled) i = (i + ring.size() - 1) % ring.size();
        }
        return &ring[i];
    }

    void watchBattle(Snapshot& s) {
        GameManager* gm = GameManager::instance;
        Controller* p = gm ? gm->player.get() : nullptr;
        EnemyController* e = gm ? gm->enemy.get() : nullptr;
        Equipment* eq = p ? p->equipment.get() : nullptr;
        Status* ps = eq ? eq->status.get() : nullptr;
        Status* es = e ? e->stat : nullptr;
        if (!ps || !es || !p->started() || !e->started()) return;

        if (battle.manager.get() != gm) beginBattle(*gm, *p, *ps);
        countBattle(*p, *ps);
        if (gm->isEnd) {
            if (!battle.reported) reportBattle(*ps, *es);
            return;
        }

        s.fighting = true;
        s.playerFree = p->statusState == StatusState::Normal && !p->isBrakeAction;
        s.playerCanSwipe = s.playerFree && p->isActiveGetDirection;
        engine::Animator* pa = p->gameObject().getComponent<engine::Animator>();
        s.playerIdle = pa && pa->IsName("Idle");
        s.playerBlock = ps->block;
        s.playerDefense = ps->defense;
        // Of the enemy only what shows on screen: its animation (the swing and its direction), the
        // parry cue (the glowing blade, the arrow) and the stun marker over its head.
        s.enemyStunned = world.find("StunMarker") != nullptr;
        s.enemyAttack = es->attack;
        if (!cue) {
            engine::GameObject* o = world.find("Canvas/ParryCue");
            cue = o ? o->getComponent<ParryCue>() : nullptr;
        }
        s.windowOpen = cue && cue->showing;
        if (!moveCue) {
            engine::GameObject* o = world.find("Canvas/MoveCue");
            moveCue = o ? o->getComponent<MoveCue>() : nullptr;
        }
        const engine::GameObject* heavyMark = moveCue ? moveCue->heavyMark.get() : nullptr;
        s.heavyCue = heavyMark && heavyMark->activeInHierarchy();
        if (!telegraph) {
            engine::GameObject* o = world.find("Canvas/BlowTelegraph");
            telegraph = o ? o->getComponent<BlowTelegraph>() : nullptr;
        }
        s.ringShown = telegraph && telegraph->showing;
        engine::Animator* ea = e->animator ? e->animator : e->gameObject().getComponent<engine::Animator>();
        s.enemyDirection = ea ? slashDirection(ea->CurrentStateName()) : DirectionTouch::Null;
        bool slashing = s.enemyDirection != DirectionTouch::Null;
        if (slashing && (!wasSlashing || ea->stateTime() < lastSwingTime)) ++attackSerial;
        wasSlashing = slashing;
        lastSwingTime = slashing ? ea->stateTime() : 0;
        s.enemySlashing = slashing;
        s.attack = attackSerial;
        if (slashing) {
            s.toClose = secondsToEvent(*ea, "CancelBrakeAction", e->speedAnimation, gm->scaleTimeInGame);
            s.toHit = secondsToEvent(*ea, "SendDamageToTarget", e->speedAnimation, gm->scaleTimeInGame);
            // How fast the swing speeds up, from the speed seen a frame ago.
            s.swingRate = e->speedAnimation * gm->scaleTimeInGame;
            const double dt = s.time - lastSwingSeenAt;
            s.swingSpeedUp = dt > 0 && lastSwingRate > 0 ? std::max(0.0f, static_cast<float>((s.swingRate - lastSwingRate) / dt)) : 0;
            lastSwingRate = s.swingRate;
            lastSwingSeenAt = s.time;
        } else {
            lastSwingRate = 0;
        }
    }

    void beginBattle(GameManager& gm, Controller& p, Status& ps) {
        battle = BattleRecord{};
        battle.manager = &gm;
        battle.startedAt = now();
        battle.stage = SavePlayer::LoadCurrentSelectStage(world);
        const int32_t index = SavePlayer::LoadSelectEnemy(world);
        if (index >= 0 && static_cast<size_t>(index) < gm.enemyList.size() && gm.enemyList[static_cast<size_t>(index)])
            battle.enemy = gm.enemyList[static_cast<size_t>(index)]->name();
        // The reward the stage button promised; the saved one when the battle was not started here.
        battle.reward = (!pendingStage.empty() && pendingStage == battle.stage) ? pendingReward : SavePlayer::LoadReward(world);
        battle.lastHp = ps.currentHp;
        battle.braked = p.isBrakeAction;
        logSeen = engine::Log::instance().cursor();
        wasSlashing = false;
        answered = cued = attackSerial;
    }

    void countBattle(Controller& p, Status& ps) {
        if (battle.reported) return;
        if (ps.currentHp < battle.lastHp) ++battle.hits;
        battle.lastHp = ps.currentHp;
        if (p.isBrakeAction && !battle.braked) ++battle.perfect;
        battle.braked = p.isBrakeAction;
        engine::Log::instance().read(logSeen, [this](const engine::LogLine& l) {
            if (l.text == "Parry") ++battle.parries;
        });
    }

    void reportBattle(const Status& ps, const Status& es) {
        battle.reported = true;
        const char* result = "draw";
        if (ps.currentHp >= 1 && es.currentHp <= 0) result = "win";
        else if (ps.currentHp <= 0 && es.currentHp >= 1) result = "lose";
        ++battles;
        if (result[0] == 'w') ++wins;
        if (result[0] == 'l') ++losses;
        if (battle.stage != lastStage) lossesInRow = 0;
        lastStage = battle.stage;
        lossesInRow = result[0] == 'w' ? 0 : lossesInRow + 1;
        wantShop = settings.onlyStage.empty();
        pendingStage.clear();
        out << "[bot] battle " << battles << " stage=" << quoteText(battle.stage) << " enemy=" << quoteText(battle.enemy)
            << " result=" << result << " reward=" << battle.reward << " seconds=" << fixed2(now() - battle.startedAt)
            << " hits=" << battle.hits << " parries=" << battle.parries << " perfect=" << battle.perfect
            << " money=" << SavePlayer::LoadMoney(world) << std::endl;
    }

    // --- acting ---------------------------------------------------------------------------

    void tick() {
        observe();
        if (stuck || passed) return;
        if (hand.busy()) {
            if (hand.feed(world.input(), settings.finger)) lastActionAt = now();
            return;
        }
        const Snapshot* v = view();
        const Snapshot& c = ring[head];
        // Nothing is done until the result of the last gesture is in sight.
        if (!v || v->time <= lastActionAt) return;
        if (c.adOpen) {
            waiting = "the house ad's close button";
            if (v->adOpen) closeAd();
            checkStuck();
            return;
        }
        if (v->scene != sceneSerial) return;  // this screen is not in sight yet
        if (c.fighting) {
            fight(*v);
        } else if (!GameManager::instance) {
            menus();
            checkStuck();
        }
    }

    void checkStuck() {
        // Stuck: nothing pressed on this screen for that long (a slow bot's shop visit is long).
        if (stuck || passed || now() - std::max(sceneEnteredAt, lastPressAt) < kStuckSeconds) return;
        stuck = true;
        stuckWhy = "stuck on the screen \"" + sceneName + "\" for " + std::to_string(static_cast<int>(kStuckSeconds)) +
                   " s, waiting for " + waiting;
    }

    void fail(std::string why) {
        stuck = true;
        stuckWhy = std::move(why);
    }

    engine::UiSystem& ui() const { return world.system<engine::UiSystem>(); }

    // Taps the button on `o` at the centre of its screen rectangle, if it is what shows there.
    bool tapObject(const engine::GameObject& o) {
        engine::Button* b = o.getComponent<engine::Button>();
        if (!b || !o.activeInHierarchy()) return false;
        engine::ScreenRect r = ui().screenRect(o);
        engine::Vec2 centre{r.x + r.width / 2, r.y + r.height / 2};
        if (ui().buttonAt(centre) != b) return false;
        hand.tap(centre);
        hand.feed(world.input(), settings.finger);
        lastPressAt = now();
        return true;
    }

    engine::Button* findButton(std::string_view operation) {
        buttons.clear();
        world.findAll(buttons);
        for (engine::Button* b : buttons) {
            if (!b->enabled || !b->interactable) continue;
            for (const auto& binding : b->onClick)
                if (binding.operation == operation) return b;
        }
        return nullptr;
    }

    // A difficulty button shows (the offer before the first battle); leaves the buttons in `buttons`.
    bool difficultyOffered() {
        buttons.clear();
        world.findAll(buttons);
        for (engine::Button* b : buttons)
            if (b->gameObject().activeInHierarchy())
                for (const auto& binding : b->onClick)
                    if (binding.operation == "ChooseDifficulty") return true;
        return false;
    }

    bool tapOperation(std::string_view operation) {
        engine::Button* b = findButton(operation);
        return b && tapObject(b->gameObject());
    }

    void closeAd() {
        if (engine::GameObject* close = adCloseButton()) tapObject(*close);
    }

    // Reads the attack's direction: right with probability `accuracy`, else one of the seven others.
    DirectionTouch readDirection(DirectionTouch seen) {
        if (seen == DirectionTouch::Null) return seen;
        if (settings.accuracy >= 1 || rng.range(0.0f, 1.0f) < settings.accuracy) return seen;
        int other = rng.range(1, 8);
        if (other >= static_cast<int>(seen)) ++other;
        return static_cast<DirectionTouch>(other);
    }

    void swipe(DirectionTouch direction) {
        const engine::Vec2 drag = swipeDrag(direction);
        const engine::Vec2 screen = world.input().screenSize();
        // Across the middle of the arena, clear of the buttons along the bottom.
        for (float height : {0.6f, 0.72f, 0.48f, 0.84f}) {
            engine::Vec2 from = engine::Vec2{screen.x * 0.5f, screen.y * height} - drag * 0.5f;
            if (ui().buttonAt(from) || ui().buttonAt(from + drag)) continue;
            hand.swipe(from, drag);
            hand.feed(world.input(), settings.finger);
            return;
        }
    }

    void defend(const Snapshot& v, DirectionTouch read) {
        const bool shieldHolds = v.playerBlock >= 1 && v.playerBlock >= v.enemyAttack - v.playerDefense;
        const char* op = shieldHolds ? "EnterBlock" : (evadeLeftEscapes(read) ? "EnterEvadeLeft" : "EnterEvadeRight");
        tapOperation(op);
    }

    // A state of the player's animation controller, or none.
    const engine::AnimationStateData* playerState(std::string_view name) const {
        GameManager* gm = GameManager::instance;
        Controller* p = gm ? gm->player.get() : nullptr;
        auto* a = p ? p->gameObject().getComponent<engine::Animator>() : nullptr;
        if (!a || !a->data()) return nullptr;
        int i = a->data()->stateIndex(name);
        return i >= 0 ? &a->data()->states[static_cast<size_t>(i)] : nullptr;
    }

    // From the decision to the player's parry test: the press frame, the move frame in which the
    // slash starts, then the slash's own time to its PlayerBrakeAction event.
    float parryLead() const {
        float lead = 0.08f;
        if (const auto* slash = playerState("Slash_Right"))
            for (const auto& e : slash->events)
                if (e.operation == "PlayerBrakeAction") lead = e.time / std::max(0.01f, slash->speed);
        return lead + 2 * world.fixedDelta();
    }

    // How long before the blow to press an evade: the evade must still be on when it lands.
    float evadeLead() const {
        const auto* evade = playerState("EvedeLeft");
        return std::min(0.35f, (evade ? evade->length : 0.7f) * 0.5f);
    }

    // Seconds from now to an event that was `seen` seconds away (at the swing's speed then) in the
    // view `v`, `elapsed` seconds ago: the swing speeds up as it was seen to, up to its full speed.
    static float ahead(float seen, const Snapshot& v, float elapsed) {
        if (!(seen < kInfinity) || v.swingRate <= 0) return seen - elapsed;
        const float cap = std::max(v.swingRate, 1.0f);
        float distance = seen * v.swingRate;  // swing time left, at speed 1
        float rate = v.swingRate, t = 0;
        // Step through the reaction's lag and on to the event, in small steps (the speed ramps).
        constexpr float kStep = 1.0f / 120;
        while (t < elapsed && distance > -1) {
            distance -= rate * kStep;
            rate = std::min(cap, rate + v.swingSpeedUp * kStep);
            t += kStep;
        }
        if (distance <= 0) return distance / rate;  // passed: how long ago, roughly
        float left = 0;
        while (distance > 0 && left < 30) {
            distance -= rate * kStep;
            rate = std::min(cap, rate + v.swingSpeedUp * kStep);
            left += kStep;
        }
        return left;
    }

    void fight(const Snapshot& v) {
        if (!v.fighting) return;
        waiting = "the battle";
        if (v.enemyStunned) {
            if (v.playerCanSwipe) swipe(kStrikes[strike++ % kStrikes.size()]);
            return;
        }
        if (!v.enemySlashing || v.attack == answered || v.enemyDirection == DirectionTouch::Null) return;
        // The cues are the blow's ring, the parry window seen open and the heavy blow's mark;
        // before them the bot only watches the swing.
        if (v.windowOpen || v.ringShown || v.heavyCue) cued = v.attack;
        if (cued != v.attack) return;
        // Estimates from what was seen, carried forward to now.
        const float elapsed = static_cast<float>(now() - v.time);
        const float toClose = ahead(v.toClose, v, elapsed), toHit = ahead(v.toHit, v, elapsed);
        // A heavy blow, whatever else shows, is only dodged (it opens no window and breaks
        // through the shield): step aside just before it lands.
        if (v.heavyCue) {
            if (v.playerIdle && v.playerFree && toHit > 0 && toHit <= evadeLead()) {
                answered = v.attack;
                tapOperation(evadeLeftEscapes(readDirection(v.enemyDirection)) ? "EnterEvadeLeft" : "EnterEvadeRight");
            }
            return;
        }
        // Swipe the answer, if the parry test can still come before the window closes.
        if (v.playerCanSwipe && v.windowOpen && toClose > parryLead() + kParryMargin) {
            answered = v.attack;
            swipe(SendMessageWithAnimation::ParryAnswer(readDirection(v.enemyDirection)));
            return;
        }
        // Too late to parry: get out of the way, or take the blow on the shield, just before it lands.
        if (v.playerIdle && v.playerFree && toHit > 0 && toHit <= evadeLead()) {
            answered = v.attack;
            defend(v, readDirection(v.enemyDirection));
        }
    }

    void leave() {
        leaving = true;
        leavingSince = now();
    }

    void menus() {
        if (leaving) {
            waiting = "the next screen";
            if (now() - leavingSince < kRetrySeconds) return;
            leaving = false;  // the press did not take: press again
        }
        if (SelectStage* ss = SelectStage::instance; ss && ss->started()) return stages(*ss);
        if (ShopManager* sm = ShopManager::instance; sm && sm->started()) return shopping(*sm);
        if (findButton("ButtonPlay")) {
            waiting = "the main menu's buttons";
            if (wantShop && tapOperation("ButtonShop")) return leave();
            if (tapOperation("ButtonPlay")) leave();
            return;
        }
        waiting = "the title's play button";
        if (tapOperation("pulsaplay")) leave();
    }

    void stages(SelectStage& ss) {
        if (ss.stage.empty()) return fail("the stage selection has no stages");
        const SelectStage::StageStat* next = nullptr;
        for (const auto& st : ss.stage)
            if (!st.pass) {
                next = &st;
                break;
            }
        if (!settings.untilStage.empty())
            for (const auto& st : ss.stage)
                if (st.pass && st.stageName == settings.untilStage) next = nullptr;
        if (!next && settings.onlyStage.empty()) {
            passed = true;
            return;
        }
        // A fixed stage: played again and again with the gear worn now.
        if (!settings.onlyStage.empty()) {
            next = nullptr;
            for (const auto& st : ss.stage)
                if (st.stageName == settings.onlyStage) next = &st;
            if (!next) return fail("the stage selection has no stage \"" + settings.onlyStage + "\"");
            wantShop = false;
        }
        if (wantShop) {
            waiting = "the stage selection's back button";
            if (tapOperation("BackScene")) leave();
            return;
        }
        // The difficulty offered before the first battle.
        if (difficultyOffered()) {
            waiting = "the difficulty's buttons";
            for (engine::Button* b : buttons)
                for (const auto& binding : b->onClick)
                    if (binding.operation == "ChooseDifficulty" && binding.argument.number == settings.difficulty &&
                        b->gameObject().activeInHierarchy()) {
                        tapObject(b->gameObject());
                        return;
                    }
            return fail("the difficulty offer has no button for difficulty " + std::to_string(settings.difficulty));
        }
        // Two losses in a row on the next stage: replay the highest stage won before it, for money.
        if (settings.onlyStage.empty() && lossesInRow >= 2 && lastStage == next->stageName) {
            const SelectStage::StageStat* grind = nullptr;
            for (const auto& st : ss.stage) {
                if (&st == next) break;
                if (st.pass) grind = &st;
            }
            if (grind) {
                lossesInRow = 0;
                next = grind;
            }
        }
        if (next->lockObject && next->lockObject->activeSelf())
            return fail("the next stage \"" + next->stageName + "\" is locked");
        waiting = "the button of the next stage";
        std::vector<SelectStageObject*> stageButtons;
        world.findAll(stageButtons);
        for (SelectStageObject* b : stageButtons) {
            if (b->buttonStageName != next->stageName) continue;
            if (tapObject(b->gameObject())) {
                pendingStage = next->stageName;
                pendingReward = next->moneyReward;
                leave();
            }
            return;
        }
    }

    // --- the shop -------------------------------------------------------------------------

    static bool shown(const engine::ObjectRef& o) { return o && o->activeInHierarchy(); }
    static std::string label(const engine::Ref<engine::Text>& t) { return t ? t->text : std::string(); }
    static int number(const engine::Ref<engine::Text>& t) { return t ? lastNumber(t->text).value_or(0) : 0; }

    void shopping(ShopManager& sm) {
        ShopVisit& v = shop;
        waiting = "the shop";
        switch (v.step) {
            case ShopVisit::Step::Tab:
                if (v.slot >= static_cast<int>(kTabOperations.size())) {
                    v.step = ShopVisit::Step::Decide;
                    return shopping(sm);
                }
                if (!tapOperation(kTabOperations[static_cast<size_t>(v.slot)])) {
                    waiting = kTabOperations[static_cast<size_t>(v.slot)];
                    return;
                }
                v.shownSlot = v.slot;
                v.step = ShopVisit::Step::Collect;
                return;
            case ShopVisit::Step::Collect: {
                std::vector<ItemObject*> visible;
                world.findAll(visible);
                v.group.assign(visible.begin(), visible.end());
                v.next = 0;
                v.tapped = false;
                v.step = ShopVisit::Step::Read;
                return shopping(sm);
            }
            case ShopVisit::Step::Read:
                if (v.tapped) {
                    v.tapped = false;
                    ItemObject* item = v.group[v.next - 1].get();
                    if (item && sm.selectedItem() == item->itemID) {
                        ShopItem r;
                        r.id = item->itemID;
                        r.name = label(sm.text_ItemName);
                        r.slot = v.slot;
                        r.price = number(sm.text_Price);
                        r.hp = number(sm.text_Hp);
                        r.attack = number(sm.text_Attack);
                        r.defense = number(sm.text_Defense);
                        r.block = number(sm.text_Block);
                        r.owned = !shown(sm.btnBuy);
                        r.equipped = r.owned && !shown(sm.btnUse);
                        v.items.push_back(std::move(r));
                    }
                }
                while (v.next < v.group.size()) {
                    ItemObject* item = v.group[v.next++].get();
                    if (item && tapObject(item->gameObject())) {
                        v.tapped = true;
                        return;
                    }
                }
                ++v.slot;
                v.step = ShopVisit::Step::Tab;
                return shopping(sm);
            case ShopVisit::Step::Decide: return decide(sm);
            case ShopVisit::Step::Selected: return selected(sm);
            case ShopVisit::Step::Bought: return bought(sm);
            case ShopVisit::Step::Used: return used(sm);
        }
    }

    // The upgrade for the weakest slot: the best item it owns or can afford that beats what it
    // wears there. Slots are taken from the weakest (an empty slot scores 0) until one has such an item.
    int chooseUpgrade(int money) const {
        const auto& items = shop.items;
        std::array<int, 6> worn{};
        for (const ShopItem& i : items)
            if (i.equipped) worn[static_cast<size_t>(i.slot)] = i.score();
        std::array<int, 6> order{0, 1, 2, 3, 4, 5};
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return worn[static_cast<size_t>(a)] < worn[static_cast<size_t>(b)]; });
        for (int slot : order) {
            int best = -1;
            for (size_t k = 0; k < items.size(); ++k) {
                const ShopItem& i = items[k];
                if (i.slot != slot || i.equipped || shop.skipped.count(static_cast<int>(k))) continue;
                if (i.score() <= worn[static_cast<size_t>(slot)] || (!i.owned && i.price > money)) continue;
                if (best < 0 || i.score() > items[static_cast<size_t>(best)].score() ||
                    (i.score() == items[static_cast<size_t>(best)].score() && i.price < items[static_cast<size_t>(best)].price))
                    best = static_cast<int>(k);
            }
            if (best >= 0) return best;
        }
        return -1;
    }

    void decide(ShopManager& sm) {
        ShopVisit& v = shop;
        const int money = number(sm.text_Money);
        v.target = chooseUpgrade(money);
        if (v.target < 0) {
            waiting = "the shop's back button";
            if (tapOperation("ButtonBack")) {
                wantShop = false;
                leave();
            }
            return;
        }
        const ShopItem& t = v.items[static_cast<size_t>(v.target)];
        if (v.shownSlot != t.slot) {
            if (tapOperation(kTabOperations[static_cast<size_t>(t.slot)])) v.shownSlot = t.slot;
            return;
        }
        std::vector<ItemObject*> visible;
        world.findAll(visible);
        for (ItemObject* item : visible)
            if (item->itemID == t.id && tapObject(item->gameObject())) {
                v.moneyBefore = money;
                v.step = ShopVisit::Step::Selected;
                return;
            }
        v.skipped.insert(v.target);  // its button is not on screen
    }

    void wear(int index) {
        for (ShopItem& i : shop.items)
            if (i.slot == shop.items[static_cast<size_t>(index)].slot) i.equipped = false;
        shop.items[static_cast<size_t>(index)].owned = true;
        shop.items[static_cast<size_t>(index)].equipped = true;
    }

    void selected(ShopManager& sm) {
        ShopVisit& v = shop;
        const ShopItem& t = v.items[static_cast<size_t>(v.target)];
        v.step = ShopVisit::Step::Decide;
        if (sm.selectedItem() != t.id) {
            v.skipped.insert(v.target);
            return;
        }
        if (shown(sm.btnBuy)) {
            if (sm.btnBuy && tapObject(*sm.btnBuy)) v.step = ShopVisit::Step::Bought;
            else v.skipped.insert(v.target);
        } else if (shown(sm.btnUse)) {
            if (sm.btnUse && tapObject(*sm.btnUse)) v.step = ShopVisit::Step::Used;
            else v.skipped.insert(v.target);
        } else {
            wear(v.target);  // already worn
        }
    }

    void bought(ShopManager& sm) {
        ShopVisit& v = shop;
        ShopItem& t = v.items[static_cast<size_t>(v.target)];
        v.step = ShopVisit::Step::Decide;
        const int money = number(sm.text_Money);
        if (shown(sm.btnBuy) || money != v.moneyBefore - t.price) {
            v.skipped.insert(v.target);  // the money did not go: leave it
            return;
        }
        out << "[bot] bought item=" << quoteText(t.id) << " slot=" << kSlotNames[static_cast<size_t>(t.slot)]
            << " price=" << t.price << " money=" << money << std::endl;
        t.owned = true;
        if (shown(sm.btnUse)) {
            if (sm.btnUse && tapObject(*sm.btnUse)) v.step = ShopVisit::Step::Used;
            return;
        }
        wear(v.target);
    }

    void used(ShopManager& sm) {
        ShopVisit& v = shop;
        v.step = ShopVisit::Step::Decide;
        if (shown(sm.btnUse)) v.skipped.insert(v.target);
        else wear(v.target);
    }
};

Autoplay::Autoplay(engine::World& world, const AutoplaySettings& settings, std::ostream& out)
    : impl_(std::make_unique<Impl>(world, settings, out)) {}
Autoplay::~Autoplay() = default;

void Autoplay::tick() { impl_->tick(); }
bool Autoplay::stopped() const { return impl_->passed || impl_->stuck; }
const char* Autoplay::stopReason() const { return impl_->stuck ? "stuck" : impl_->passed ? "passed" : ""; }
const std::string& Autoplay::stuckMessage() const { return impl_->stuckWhy; }

void Autoplay::finish(const char* reason) {
    Impl& i = *impl_;
    i.out << "[bot] end reason=" << reason << " battles=" << i.battles << " wins=" << i.wins << " losses=" << i.losses
          << " seconds=" << fixed2(i.now()) << " money=" << SavePlayer::LoadMoney(i.world) << std::endl;
}

int runAutoplay(engine::World& world, engine::Backend& backend, const AutoplaySettings& settings, int64_t maxFrames,
                std::ostream& out, std::ostream& err) {
    Autoplay bot(world, settings, out);
    const char* reason = "time";
    for (int64_t frame = 0;; ++frame) {
        bot.tick();
        if (bot.stopped()) {
            reason = bot.stopReason();
            break;
        }
        if (world.application().quitRequested()) {
            reason = "quit";
            break;
        }
        if (frame >= maxFrames) break;
        if (!backend.frame(world)) {
            reason = "closed";
            break;
        }
    }
    bot.finish(reason);
    if (std::string_view(reason) == "stuck") {
        err << "sword-duel: autoplay: " << bot.stuckMessage() << std::endl;
        return 1;
    }
    return 0;
}

}  // namespace app
