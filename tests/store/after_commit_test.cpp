// The store's after-commit hook (the browser build copies the file to lasting storage from it):
// called once per write that has reached the file, never for writes still inside a transaction
// or for a transaction that was rolled back.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

#include "platform/base/log.h"
#include "platform/store/settings_store.h"
#include "support/temp_dir.h"

namespace {

using engine::SettingsStore;

// "MyMoney" as a second reader of the file sees it (a plain read-only connection: a second
// store on the same file is refused while the first holds it); -1 when absent.
int moneyReadFromTheFile(const std::string& path) {
    sqlite3* db = nullptr;
    int value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT int_value FROM settings WHERE key = 'MyMoney'", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return value;
}

class AfterCommit : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Log::instance().clear();
        path = dir.path() + "/save.db";
        store = SettingsStore::open(path);
        store->setAfterCommit([this] {
            ++calls;
            // What the hook copies is what a second reader of the file sees.
            seenByReader = moneyReadFromTheFile(path);
        });
    }
    testsupport::TempDir dir{"after-commit"};
    std::string path;
    std::unique_ptr<SettingsStore> store;
    int calls = 0;
    int seenByReader = -2;
};

TEST_F(AfterCommit, EachWriteOutsideATransactionIsOneCallAfterItLanded) {
    store->setInt("MyMoney", 5);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenByReader, 5);
    store->setText("Inventory", "H0001");
    EXPECT_EQ(calls, 2);
}

TEST_F(AfterCommit, ATransactionIsOneCallAfterItsCommit) {
    store->transaction([&] {
        store->setInt("MyMoney", 7);
        store->transaction([&] { store->setInt("Reward", 3); });
        store->setText("Inventory", "A,B");
        EXPECT_EQ(calls, 0);
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenByReader, 7);
}

TEST_F(AfterCommit, ARolledBackTransactionMakesNoCall) {
    EXPECT_THROW(store->transaction([&] {
        store->setInt("MyMoney", 9);
        throw std::runtime_error("interrupted");
    }),
                 std::runtime_error);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(store->getInt("MyMoney"), 0);
}

}  // namespace
