// Latency of the save store's durable writes: one integer, one purchase (money, inventory and slot
// in one transaction), beside a raw fsync on the same disk and the same write on an in-memory store,
// and opening a store with the integrity check. Each write is timed on its own, so the counters p50_us and p99_us
// give the median and the 99th percentile of one call; the store file lives in the temp folder
// ($TMPDIR), on whatever disk that is.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/store/settings_store.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

class TempStoreFile {
public:
    TempStoreFile() {
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("sd-store-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~TempStoreFile() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string path() const { return (dir_ / "save.db").string(); }

private:
    fs::path dir_;
};

// Times `call` once per iteration and reports the median and 99th percentile in microseconds.
template <class F> void timeEachCall(benchmark::State& state, F&& call) {
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        call();
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * static_cast<double>(us.size())))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

void BM_DurableSetInt(benchmark::State& state) {
    TempStoreFile file;
    auto store = SettingsStore::open(file.path());
    int money = 0;
    timeEachCall(state, [&] { store->setInt("MyMoney", ++money); });
}
BENCHMARK(BM_DurableSetInt)->UseRealTime();

void BM_DurablePurchase(benchmark::State& state) {
    TempStoreFile file;
    auto store = SettingsStore::open(file.path());
    store->setInt("MyMoney", 1'000'000'000);
    store->setText("Inventory", "H0001,UB0001,LB0001,1H0001");
    timeEachCall(state, [&] {
        store->transaction([&] {
            store->setInt("MyMoney", store->getInt("MyMoney") - 120);
            store->setText("Inventory", store->getText("Inventory") + ",H0002");
            store->setText("ItemID_Head", "H0002");
        });
        // Keep the inventory at a shop-sized length rather than growing without end.
        if (store->getText("Inventory").size() > 400) store->setText("Inventory", "H0001,UB0001,LB0001,1H0001");
    });
}
BENCHMARK(BM_DurablePurchase)->UseRealTime();

// The floor under every durable write: one byte appended and flushed with fsync, on the same disk.
void BM_RawFsync(benchmark::State& state) {
    TempStoreFile file;
    int fd = ::open(file.path().c_str(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        state.SkipWithError("cannot create the file");
        return;
    }
    timeEachCall(state, [&] {
        if (::write(fd, "x", 1) != 1 || ::fsync(fd) != 0) state.SkipWithError("write or fsync failed");
    });
    ::close(fd);
}
BENCHMARK(BM_RawFsync)->UseRealTime();

void BM_InMemorySetInt(benchmark::State& state) {
    auto store = SettingsStore::inMemory();
    int money = 0;
    timeEachCall(state, [&] { store->setInt("MyMoney", ++money); });
}
BENCHMARK(BM_InMemorySetInt)->UseRealTime();

// Opening runs the integrity check over the whole file: a store with a long play's keys.
void BM_OpenWithIntegrityCheck(benchmark::State& state) {
    TempStoreFile file;
    {
        auto store = SettingsStore::open(file.path());
        store->transaction([&] {
            for (int i = 0; i < state.range(0); ++i) store->setInt("Stage" + std::to_string(i), 1);
            store->setText("Inventory", std::string(2000, 'x'));
        });
    }
    timeEachCall(state, [&] { benchmark::DoNotOptimize(SettingsStore::open(file.path())); });
}
BENCHMARK(BM_OpenWithIntegrityCheck)->Arg(100)->Arg(10000)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
