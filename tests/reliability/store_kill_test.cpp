// Crash safety of the save store: a child process writes progress through the game's save module
// (purchases, which take money, extend the inventory and equip the item together; stage selections
// and stage results) and is killed with SIGKILL at random moments, many times over the same file. After every
// kill the store must open without being moved aside, pass SQLite's integrity check, keep every
// write the child saw return, and hold a state the game could have written.
//
// SD_KILL_SEED and SD_KILL_COUNT override the seed and the number of kills.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene/describe.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "platform/scene/world.h"
#include "progress/equipment_data.h"
#include "progress/save_player.h"
#include "support/shipped.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

constexpr int kStartMoney = 100'000'000;

// The items on sale: the shipped catalogue's, at their prices.
struct Item {
    std::string id;
    int price = 0;
    TypeEquiptment type = TypeEquiptment::OneHandWeapon;
};

using testsupport::shippedAssets;

// A world over `store`, so that the save module and the catalogue work as in the game.
std::unique_ptr<engine::World> gameOn(std::unique_ptr<SettingsStore> store) {
    engine::WorldConfig config;
    config.assetsDir = shippedAssets();
    config.store = std::move(store);
    return std::make_unique<engine::World>(std::move(config));
}

std::vector<Item> catalogueItems() {
    engine::WorldConfig config;
    config.assetsDir = shippedAssets();
    engine::World game(std::move(config));
    const std::string file = game.assetPath("Resources", "EquipmentDataSetting");
    auto data = EquipmentData::fromJson(game.loadJsonAsset("Resources", "EquipmentDataSetting"), file);
    std::vector<Item> items;
    for (size_t i = 0; i < data->ItemID().size(); ++i)
        items.push_back({data->ItemID()[i], data->Price()[i], data->TypeEquipments()[i]});
    return items;
}

const Item* findItem(const std::vector<Item>& items, const std::string& id) {
    for (const Item& i : items)
        if (id == i.id) return &i;
    return nullptr;
}

std::string stageName(int index) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "Stage%04d", index);
    return buf;
}
int stageReward(int index) { return 50 + (index % 7) * 25; }

std::vector<std::string> splitInventory(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::stringstream s(text);
    std::string piece;
    while (std::getline(s, piece, ',')) out.push_back(piece);
    if (text.back() == ',') out.push_back("");
    return out;
}

// --- the writer (child process) ----------------------------------------------------------------

void report(int fd, const std::string& line) {
    std::string l = line + "\n";
    const char* p = l.data();
    size_t left = l.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n <= 0) _exit(4);
        p += n;
        left -= static_cast<size_t>(n);
    }
}

// Writes progress until killed. Reports "R" once the store is open, "B n" after the purchase that
// made the inventory n items long returned, "W n" after the win that passed n stages was paid.
[[noreturn]] void writeProgressUntilKilled(const std::string& path, const std::vector<Item>& items, uint32_t seed, int fd) {
    engine::Log::instance().addSink([fd](const engine::LogLine& line) {
        if (line.level != engine::LogLevel::Error) return;
        report(fd, "E " + line.text);
        _exit(3);
    });
    auto game = gameOn(SettingsStore::open(path));
    report(fd, "R");
    std::mt19937 rng(seed);
    int inventoryCount = static_cast<int>(splitInventory(SavePlayer::LoadItemInventory(*game)).size());
    int passed = 0;
    while (SavePlayer::LoadStagePass(*game, stageName(passed)) == 1) ++passed;
    for (;;) {
        engine::Log::instance().clear();  // the purchases' log lines would pile up
        if (rng() % 3 != 0) {
            // The shop's buy button: money, inventory and the equipped slot in one go.
            const Item& item = items[rng() % items.size()];
            const int before = SavePlayer::LoadMoney(*game);
            SavePlayer::SaveBuyItem(*game, item.id, item.price);
            if (before >= item.price) report(fd, "B " + std::to_string(++inventoryCount));
            continue;
        }
        // The stage selection stores the chosen stage; the battle's end records the result and,
        // after a win, pays the reward.
        SavePlayer::SaveReward(*game, stageReward(passed));
        SavePlayer::SaveSelectEnemy(*game, passed % 3);
        SavePlayer::SaveCurrentSelectStage(*game, stageName(passed));
        const bool won = rng() % 3 != 0;
        // As the battle's end does: the stage read, its pass flag and the reward in one transaction.
        game->store().transaction([&] {
            SavePlayer::SaveStagePass(*game, SavePlayer::LoadCurrentSelectStage(*game), won ? 1 : 0);
            if (won) SavePlayer::SaveMoney(*game, SavePlayer::MoneyAfterReward(SavePlayer::LoadMoney(*game), SavePlayer::LoadReward(*game)));
        });
        if (!won) continue;
        report(fd, "W " + std::to_string(++passed));
    }
}

// --- the checks (parent) ------------------------------------------------------------------------

// What the writer reported before it was killed.
struct Acks {
    bool ready = false;
    int inventory = -1;  // -1: no purchase acknowledged in this run
    int passed = -1;
    std::string error;
};

Acks parseAcks(const std::string& text) {
    Acks a;
    std::stringstream s(text);
    std::string line;
    while (std::getline(s, line)) {
        if (line == "R") a.ready = true;
        else if (line.rfind("B ", 0) == 0) a.inventory = std::stoi(line.substr(2));
        else if (line.rfind("W ", 0) == 0) a.passed = std::stoi(line.substr(2));
        else if (line.rfind("E ", 0) == 0) a.error = line.substr(2);
    }
    return a;
}

// The progress read back after a kill, and what earlier kills established.
struct Progress {
    int inventory = 0;
    int passed = 0;
};

std::string integrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::string m = db ? sqlite3_errmsg(db) : "cannot open";
        sqlite3_close(db);
        return m;
    }
    std::string result;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        result += t ? t : "";
        result += ';';
    }
    if (!st) result = sqlite3_errmsg(db);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

std::vector<std::string> movedAside(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".corrupt-") != std::string::npos) out.push_back(e.path().string());
    return out;
}

// Opens the store as the game would and checks that it holds a state the game could have written,
// no older than what the writer saw land. Updates `progress` on success.
void checkStore(const std::string& path, const std::vector<Item>& items, const Acks& acks, Progress& progress) {
    engine::Log::instance().clear();
    auto game = gameOn(SettingsStore::open(path));
    ASSERT_TRUE(engine::Log::instance().lines().empty()) << "opening after a kill logged: " << engine::Log::instance().lines()[0].text;
    ASSERT_EQ(movedAside(fs::path(path).parent_path()), std::vector<std::string>{});
    SettingsStore* store = &game->store();

    std::map<std::string, SettingsStore::Entry> entries;
    for (auto& e : store->all()) entries[e.key] = e;
    auto intOf = [&](const std::string& key) -> std::optional<int> {
        auto it = entries.find(key);
        if (it == entries.end()) return std::nullopt;
        EXPECT_FALSE(it->second.isText) << key << " holds a text";
        return it->second.intValue;
    };

    // Purchases: whole, and never older than the last one acknowledged.
    auto inventory = splitInventory(SavePlayer::LoadItemInventory(*game));
    const int count = static_cast<int>(inventory.size());
    EXPECT_GE(count, progress.inventory) << "the inventory shrank";
    if (acks.inventory >= 0) {
        EXPECT_GE(count, acks.inventory) << "an acknowledged purchase was lost";
        EXPECT_LE(count, acks.inventory + 1);
    } else {
        EXPECT_LE(count, progress.inventory + 1);
    }
    long long spent = 0;
    std::map<std::string, std::string> lastBought;
    for (const auto& id : inventory) {
        const Item* item = findItem(items, id);
        ASSERT_TRUE(item) << "unknown id \"" << id << "\" in the inventory";
        spent += item->price;
        lastBought[SavePlayer::slotKey(item->type)] = id;
    }
    for (const char* slot : {SavePlayer::KeyItemHead, SavePlayer::KeyItemUpperBody, SavePlayer::KeyItemLowerBody,
                             SavePlayer::KeyItemOneHand, SavePlayer::KeyItemTwoHand, SavePlayer::KeyItemSheild}) {
        auto it = lastBought.find(slot);
        EXPECT_EQ(store->getText(slot, "(absent)"), it == lastBought.end() ? "(absent)" : it->second)
            << "slot " << slot << " does not hold the last item bought for it";
    }

    // Stage results: passed stages form a prefix Stage0000..; a loss leaves at most a 0 on the next.
    int passed = 0;
    while (intOf(stageName(passed)) == 1) ++passed;
    for (const auto& [key, e] : entries) {
        if (key.rfind("Stage", 0) != 0) continue;
        const int index = std::stoi(key.substr(5));
        EXPECT_TRUE(index < passed ? e.intValue == 1 : index == passed && e.intValue == 0)
            << key << " = " << e.intValue << " with " << passed << " stages passed";
    }
    EXPECT_GE(passed, progress.passed) << "a passed stage was undone";
    if (acks.passed >= 0) {
        EXPECT_GE(passed, acks.passed) << "an acknowledged win was lost";
        EXPECT_LE(passed, acks.passed + 1);
    } else {
        EXPECT_LE(passed, progress.passed + 1);
    }

    // Money: start − prices + the rewards of every passed stage; a win's pass flag and its reward
    // land together, so no win is ever passed and unpaid.
    long long earned = 0;
    for (int i = 0; i < passed; ++i) earned += stageReward(i);
    const long long expected = kStartMoney - spent + earned;
    const long long money = intOf("MyMoney").value_or(0);
    EXPECT_EQ(money, SavePlayer::LoadMoney(*game));
    EXPECT_EQ(money, expected) << "spent " << spent << ", earned " << earned;

    game.reset();
    EXPECT_EQ(integrityCheck(path), "ok;");
    progress.inventory = count;
    progress.passed = passed;
}

int envOr(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

std::string readAll(int fd) {
    std::string out;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

// Reads the writer's reports until it has acknowledged `writes` purchases or wins (or stopped by
// itself), so that a kill lands among writes however slowly a loaded machine runs the writer.
std::string readUntilAcknowledged(int fd, int writes) {
    std::string out;
    int seen = 0;
    char c = 0;
    while (seen < writes && ::read(fd, &c, 1) == 1) {
        out += c;
        if (c != '\n') continue;
        const size_t start = out.rfind('\n', out.size() - 2);
        const char kind = out[start == std::string::npos ? 0 : start + 1];
        if (kind == 'B' || kind == 'W') ++seen;
    }
    return out;
}

TEST(StoreUnderKill, EveryKillLeavesAWholeDurableStateTheGameCouldHaveWritten) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "it forks the writer it kills; the browser build under node has no fork";
#endif
    const uint32_t seed = static_cast<uint32_t>(envOr("SD_KILL_SEED", 20240611));
    const int kills = envOr("SD_KILL_COUNT", 200);
    const fs::path dir = fs::temp_directory_path() / ("sd-kill-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "save.db").string();
    {
        auto store = SettingsStore::open(path);
        store->setInt("MyMoney", kStartMoney);
    }
    const std::vector<Item> items = catalogueItems();
    ASSERT_FALSE(items.empty());

    std::mt19937 rng(seed);
    Progress progress;
    int purchasesSeen = 0, winsSeen = 0, killedBeforeReady = 0, done = 0;
    for (int run = 0; run < kills; ++run, ++done) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", kill " + std::to_string(run));
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const uint32_t childSeed = rng();
        // Mostly while writing: up to 40 ms after the writer acknowledged its first one to three
        // writes (counted, not timed, so that a slow machine still kills among writes); one kill
        // in four within 2 ms of the start, often during the open, which recovers the last crash.
        const bool fromStart = rng() % 4 == 0;
        const int writesFirst = 1 + static_cast<int>(rng() % 3);
        const int delayUs = static_cast<int>(rng() % (fromStart ? 2'000 : 40'000));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            writeProgressUntilKilled(path, items, childSeed, pipeFds[1]);
        }
        ::close(pipeFds[1]);
        std::string reports = fromStart ? "" : readUntilAcknowledged(pipeFds[0], writesFirst);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        reports += readAll(pipeFds[0]);
        const Acks acks = parseAcks(reports);
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself (status " << status << "): " << acks.error;
        if (!acks.ready) ++killedBeforeReady;
        if (acks.inventory > progress.inventory) purchasesSeen += acks.inventory - progress.inventory;
        if (acks.passed > progress.passed) winsSeen += acks.passed - progress.passed;
        checkStore(path, items, acks, progress);
        if (HasFatalFailure() || HasNonfatalFailure()) break;
    }
    // Without acknowledged writes the kills would have proven nothing.
    EXPECT_GT(purchasesSeen, 0);
    EXPECT_GT(winsSeen, 0);
    std::printf("%d kills (%d during the open): %d purchases and %d wins acknowledged; final inventory %d items, %d stages passed\n",
                done, killedBeforeReady, purchasesSeen, winsSeen, progress.inventory, progress.passed);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
