// The game's three transactions (a purchase, a win, the first-run seeding) under a fault at every
// point: the Nth statement of the store fails as an interrupted one does, or SQLite's Nth
// allocation fails. Either way SQLite may take the whole transaction back itself; the save must
// then hold all of the transaction or none of it, and what the game reads through the store must
// be what the file holds.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "combat/enemy_controller.h"
#include "combat/game_manager.h"
#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "platform/scene/world.h"
#include "progress/save_player.h"
#include "support/shipped.h"
#include "support/temp_dir.h"

namespace {

using engine::SettingsStore;

// SQLite's allocator with a countdown: the allocation that many calls from arming fails.
struct FailingAllocator {
    static inline sqlite3_mem_methods base{};
    static inline long countdown = 0;
    static inline bool installed = false;
    static bool fails() { return countdown > 0 && --countdown == 0; }
    static void* xMalloc(int n) { return fails() ? nullptr : base.xMalloc(n); }
    static void* xRealloc(void* p, int n) { return fails() ? nullptr : base.xRealloc(p, n); }
    // Installed before SQLite is first used (it can be set only then); it passes every call on
    // until a test arms it.
    FailingAllocator() {
        if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &base) != SQLITE_OK) return;
        sqlite3_mem_methods m = base;
        m.xMalloc = &xMalloc;
        m.xRealloc = &xRealloc;
        installed = sqlite3_config(SQLITE_CONFIG_MALLOC, &m) == SQLITE_OK;
    }
};
const FailingAllocator g_allocator;

using Rows = std::map<std::string, std::string>;  // key -> "int N" or "text T", as the file holds it

Rows rowsInFile(const std::string& path) {
    Rows rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM settings", -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                auto col = [&](int i) {
                    auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    return std::string(t ? t : "");
                };
                rows[col(0)] = col(1) + " " + (col(1) == "int" ? col(2) : col(3));
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

std::string shown(const Rows& rows) {
    std::string out;
    for (const auto& [k, v] : rows) out += " " + k + "=" + v;
    return out;
}

// What the game reads through the store for each of `keys`, in the same form.
Rows rowsAsRead(SettingsStore& store, const Rows& kinds) {
    Rows rows;
    for (const auto& [key, value] : kinds) {
        if (!store.hasKey(key)) continue;
        rows[key] = value.rfind("int ", 0) == 0 ? "int " + std::to_string(store.getInt(key)) : "text " + store.getText(key);
    }
    return rows;
}

struct Transaction {
    const char* name;
    std::function<void(SettingsStore&)> prepare;  // the save before it
    std::function<void(engine::World&)> before;   // unarmed: brings the game to the moment
    std::function<void(engine::World&)> run;      // armed: the transaction, the way the game makes it
    std::vector<std::string> keys;                // what it writes (the game writes others on its own around it)
};

const Transaction kTransactions[] = {
    {"a purchase",
     [](SettingsStore& s) {
         s.setInt("MyMoney", 500);
         s.setText("Inventory", "H0001,UB0001");
     },
     [](engine::World&) {}, [](engine::World& w) { SavePlayer::SaveBuyItem(w, "UB0002", 120); },
     {"MyMoney", "Inventory", "ItemID_Upper_Body"}},
    {"a win",
     [](SettingsStore& s) {
         s.setInt("MyMoney", 100);
         s.setInt("Reward", 60);
         s.setText("CurrentStageName", "Stage1");
     },
     [](engine::World& w) {
         ASSERT_TRUE(w.loadSceneNow("Match"));
         w.step();
         w.step();
         w.find("@Enemy")->getComponent<EnemyController>()->stat->currentHp = 0;
     },
     [](engine::World& w) {
         w.step();
         w.step();
     },
     {"MyMoney", "Stage1", "Reward", "CurrentStageName"}},
    {"the first-run seeding", [](SettingsStore&) {}, [](engine::World&) {}, [](engine::World& w) { ASSERT_TRUE(w.loadSceneNow("Title")); },
     {"Inventory", "Init"}},
};

enum class Fault { Statement, Allocation };

// Runs `t` with the fault armed at `n`; false once the fault no longer fires (the run went clean).
bool runWithFault(const Transaction& t, Fault fault, long n, const Rows& before, Rows& after, const std::string& trace) {
    SCOPED_TRACE(trace);
    testsupport::TempDir dir("store-faults");
    const std::string path = dir.file("save.db");
    engine::Log::instance().clear();
    engine::WorldConfig cfg;
    cfg.assetsDir = testsupport::shippedAssets();
    cfg.store = SettingsStore::open(path);
    t.prepare(*cfg.store);
    auto world = std::make_unique<engine::World>(std::move(cfg));
    t.before(*world);
    if (::testing::Test::HasFatalFailure()) return false;
    engine::Log::instance().clear();
    if (fault == Fault::Statement) SettingsStore::failStatementForTest(n);
    else FailingAllocator::countdown = n;
    t.run(*world);
    const bool fired = fault == Fault::Statement ? SettingsStore::failStatementForTest(0) == 0 : FailingAllocator::countdown == 0;
    FailingAllocator::countdown = 0;

    Rows now;
    for (const auto& [key, value] : rowsInFile(path))
        if (std::find(t.keys.begin(), t.keys.end(), key) != t.keys.end()) now[key] = value;
    if (n == 0) {
        after = now;
        return true;
    }
    if (!fired) {
        EXPECT_EQ(now, after) << "a run without a fault";
        return false;
    }
    EXPECT_TRUE(now == before || now == after) << "the save holds part of the transaction:" << shown(now) << "\nbefore:" << shown(before)
                                               << "\nafter:" << shown(after);
    Rows kinds = before;
    kinds.insert(after.begin(), after.end());
    EXPECT_EQ(rowsAsRead(world->store(), kinds), now) << "the game reads something else than the file holds";
    int reports = engine::Log::instance().count("transaction failed");
    EXPECT_LE(reports, 1) << "a failed transaction is reported once";
    return true;
}

TEST(StoreFaults, EveryTransactionLandsWholeOrNotAtAllWhicheverStepFails) {
    ASSERT_TRUE(FailingAllocator::installed) << "SQLite was in use before the test's allocator could be set";
    for (const Transaction& t : kTransactions) {
        // The save before the transaction, and after it as a clean run leaves it.
        Rows before, after;
        {
            testsupport::TempDir dir("store-faults");
            auto store = SettingsStore::open(dir.file("save.db"));
            t.prepare(*store);
            store.reset();
            for (const auto& [key, value] : rowsInFile(dir.file("save.db")))
                if (std::find(t.keys.begin(), t.keys.end(), key) != t.keys.end()) before[key] = value;
        }
        ASSERT_TRUE(runWithFault(t, Fault::Statement, 0, before, after, std::string(t.name) + ", no fault"));
        ASSERT_NE(before, after) << t.name << " changes nothing";
        for (Fault fault : {Fault::Statement, Fault::Allocation}) {
            long n = 1;
            for (; n < 5000; ++n) {
                const std::string trace = std::string(t.name) + (fault == Fault::Statement ? ", statement " : ", allocation ") + std::to_string(n) + " fails";
                if (!runWithFault(t, fault, n, before, after, trace)) break;
                if (::testing::Test::HasFailure()) return;
            }
            EXPECT_GT(n, 1) << t.name << ": no fault ever fired";
        }
    }
}

}  // namespace
