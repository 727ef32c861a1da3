// The save file's own safety: one game per save (a second store, or a second game, on the same file
// is refused while the first runs), a move aside that a kill at any step cannot split, and no save
// or log file used through a symbolic link.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/game.h"
#include "bot/bot_run.h"
#include "platform/base/log.h"
#include "platform/store/move_aside.h"
#include "platform/store/settings_store.h"
#include "support/damaged_save.h"
#include "support/shipped.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {

using testsupport::TempDir;

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Every file of the folder, by name, with its bytes.
std::map<std::string, std::string> filesIn(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out[e.path().filename().string()] = e.is_regular_file() && !e.is_symlink() ? readBytes(e.path().string()) : "(not a regular file)";
    return out;
}

TEST(OneGamePerSave, ASecondStoreOnTheSameFileIsRefusedWhileTheFirstIsOpen) {
    TempDir dir("one-game");
    const std::string path = dir.file("save.db");
    auto first = SettingsStore::open(path);
    first->setInt("MyMoney", 70);
    struct Case {
        const char* name;
        SettingsStore::Start start;
    };
    for (const Case& c : {Case{"as saved", SettingsStore::Start::AsSaved}, Case{"fresh", SettingsStore::Start::Fresh}}) {
        SCOPED_TRACE(c.name);
        engine::Log::instance().clear();
        try {
            SettingsStore::open(path, c.start);
            ADD_FAILURE() << "the second store opened";
        } catch (const engine::StoreRefused& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(path), std::string::npos) << m;
            EXPECT_NE(m.find("open in another game"), std::string::npos) << m;
            EXPECT_NE(m.find("process " + std::to_string(::getpid())), std::string::npos) << m;
            EXPECT_EQ(m.find('\n'), std::string::npos) << m;
        }
        EXPECT_TRUE(engine::Log::instance().lines().empty());
        EXPECT_FALSE(fs::exists(path + ".bak")) << "a refused fresh start moved the first game's save";
        EXPECT_EQ(first->getInt("MyMoney"), 70);
    }
    first.reset();
    EXPECT_EQ(SettingsStore::open(path)->getInt("MyMoney"), 70) << "the lock goes with the store";
}

// Two bots started on one save: the second is refused with one line and exit 1 and touches nothing;
// the first plays on, and its money is the rewards it won minus the prices it paid.
TEST(OneGamePerSave, TwoBotsOnOneSave) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "it forks the two games; the browser build under node has no fork";
#endif
    TempDir dir("two-bots");
    const std::string save = dir.file("save.db");
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        ::close(out[0]);
        const bottest::BotRun r = bottest::runBot(save, {"--seed", "3", "--seconds", "1200"});
        std::string report = std::to_string(r.code) + "\n";
        for (const auto& l : r.lines) report += l + "\n";
        for (size_t at = 0; at < report.size();) {
            const ssize_t n = ::write(out[1], report.data() + at, report.size() - at);
            if (n <= 0) _exit(3);
            at += static_cast<size_t>(n);
        }
        _exit(0);
    }
    ::close(out[1]);
    // The first holds the save once its process id is in the lock file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (readBytes(save + ".lock") != std::to_string(first) + "\n" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(readBytes(save + ".lock"), std::to_string(first) + "\n");
    // The first is held still while the second starts, so that it cannot reach its end first
    // however the machine schedules the two; it holds the save all the while.
    int status = 0;
    ASSERT_EQ(::kill(first, SIGSTOP), 0);
    ASSERT_EQ(::waitpid(first, &status, WUNTRACED), first);
    ASSERT_TRUE(WIFSTOPPED(status)) << status;

    const bottest::BotRun second = bottest::runBot(save, {"--seed", "4", "--seconds", "30"});
    const pid_t ended = ::waitpid(first, &status, WNOHANG);
    ::kill(first, SIGCONT);
    EXPECT_EQ(ended, 0) << "the first game still ran when the second was refused";
    EXPECT_EQ(second.code, 1);
    EXPECT_EQ(second.err, "sword-duel: the save file " + save + " is open in another game (process " + std::to_string(first) +
                              "); close that game first\n");
    EXPECT_TRUE(second.lines.empty());

    std::string report;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    ASSERT_EQ(::waitpid(first, &status, 0), first);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    std::istringstream lines(report);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "0") << "the first game's exit code";
    int rewards = 0, prices = 0, battles = 0;
    while (std::getline(lines, line)) {
        const app::BotLine l = *app::parseBotLine(line);
        if (l.kind == "battle") {
            ++battles;
            if (l.fields.at("result") == "win") rewards += std::stoi(l.fields.at("reward"));
        } else if (l.kind == "bought") {
            prices += std::stoi(l.fields.at("price"));
        }
    }
    EXPECT_GT(battles, 0);
    EXPECT_EQ(SettingsStore::open(save)->getInt("MyMoney"), rewards - prices);
}

// --- the move aside under a kill ---------------------------------------------------------------

int g_killAtStep = 0;
void killAtStep(int step) {
    if (step == g_killAtStep) ::raise(SIGKILL);
}

// The game is killed after each step of a move aside in turn. The next start must find either the
// original files, or a complete kept copy and no file of the set left behind: never a log without
// its database, never an older backup's log beside the new backup.
TEST(MoveAside, AKillAtAnyStepLeavesTheOriginalSetOrAWholeKeptCopy) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "it forks the mover it kills; the browser build under node has no fork";
#endif
    struct Case {
        const char* name;
        SettingsStore::Start start;
        std::function<void(const std::string& save)> prepare;
        std::string keptSuffix;  // the kept copy's name after the save's, "" for ".corrupt-…"
    };
    const std::vector<Case> cases = {
        {"a damaged save with its log goes aside", SettingsStore::Start::AsSaved, [](const std::string& save) { testsupport::writeDamagedSaveWithLog(save); },
         ""},
        {"a fresh start replaces an older backup", SettingsStore::Start::Fresh,
         [](const std::string& save) {
             writeBytes(save, "the save");
             writeBytes(save + "-wal", "its log");
             writeBytes(save + "-shm", "its index");
             writeBytes(save + ".bak", "an older backup");
             writeBytes(save + ".bak-wal", "the older backup's log");
             writeBytes(save + ".bak-journal", "the older backup's journal");
         },
         ".bak"},
    };
    for (const Case& c : cases) {
        for (int step = 1;; ++step) {
            SCOPED_TRACE(std::string(c.name) + ", killed after step " + std::to_string(step));
            TempDir dir("move-kill");
            const std::string save = dir.file("save.db");
            c.prepare(save);
            std::map<std::string, std::string> original = filesIn(dir.path());
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                g_killAtStep = step;
                engine::setMoveStepHook(&killAtStep);
                SettingsStore::open(save, c.start);
                _exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;

            // The next start: it finishes the move before it opens the save.
            engine::Log::instance().clear();
            auto store = SettingsStore::open(save);
            for (const auto& l : engine::Log::instance().lines()) EXPECT_EQ(l.text.find("cannot"), std::string::npos) << l.text;
            EXPECT_EQ(store->getInt("MyMoney", -1), -1) << "a fresh store";
            store.reset();
            std::map<std::string, std::string> now = filesIn(dir.path());
            std::string kept = c.keptSuffix;
            if (kept.empty())
                for (const auto& [name, bytes] : now)
                    if (name.rfind("save.db.corrupt-", 0) == 0 && !name.ends_with("-wal") && !name.ends_with("-shm")) kept = name.substr(7);
            std::string names;
            for (const auto& [name, bytes] : now) names += " " + name;
            ASSERT_FALSE(kept.empty()) << "nothing was kept:" << names;
            for (const char* s : {"", "-wal", "-shm", "-journal"}) {
                const std::string name = std::string("save.db") + s;
                if (original.count(name)) {
                    EXPECT_EQ(now.count("save.db" + kept + s), 1u) << "the kept copy lacks " << name;
                    EXPECT_TRUE(now["save.db" + kept + s] == original[name]) << name << " was not kept as it was";
                } else if (std::string(s) != "-shm") {  // SQLite makes the log's index when it opens the file
                    EXPECT_EQ(now.count("save.db" + kept + s), 0u) << "a foreign save.db" << kept << s << " sits beside the kept copy";
                }
            }
            EXPECT_EQ(now.count("save.db.moving"), 0u);
            EXPECT_EQ(now.count("save.db.moving.tmp"), 0u);
            if (!killed) break;  // the move ran through: every step has had its kill
        }
    }
}

// An intent file that names anything but a kept copy of the save, in the save's own folder, is
// not a move of this save: one line, the intent left where it is, the save opened as it is and
// nothing outside touched. A well-formed intent whose files have changed since (or that does not
// say which files it began with, and of which nothing has moved) is dropped with one line.
TEST(MoveAside, AnIntentIsFollowedOnlyWhereItCanLoseNothing) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "FIFOs and links of the native file system";
#endif
    struct Case {
        const char* name;
        std::function<void(const std::string& dir, const std::string& save)> make;
        const char* says;
        bool intentLeft;
    };
    auto intent = [](const std::string& save, const std::string& text) { writeBytes(save + ".moving", text); };
    const std::vector<Case> cases = {
        {"the save itself", [&](auto&, auto& save) { intent(save, save + "\nfile\n"); }, "which is not a kept copy", true},
        {"the save's log", [&](auto&, auto& save) { intent(save, save + "-wal\nfile\n"); }, "which is not a kept copy", true},
        {"cut off before the save's name", [&](auto& dir, auto& save) { intent(save, dir + "/sa\nfile\n"); }, "which is not a kept copy", true},
        {"walking out of the folder",
         [&](auto& dir, auto& save) {
             fs::create_directories(dir + "/save.db-x");
             intent(save, dir + "/save.db-x/../../victim/save.db.bak\nfile\n");
         },
         "which is not a kept copy", true},
        {"through a linked folder",
         [&](auto& dir, auto& save) {
             fs::create_symlink(dir + "/../victim", dir + "/linked");
             intent(save, dir + "/linked/save.db.bak\nfile\n");
         },
         "which is not a kept copy", true},
        {"a file it does not know", [&](auto&, auto& save) { intent(save, save + ".bak\nfile\n-secret\n"); }, "unknown file", true},
        {"empty", [&](auto&, auto& save) { intent(save, ""); }, "not a whole intent", true},
        {"cut off mid-line", [&](auto&, auto& save) { intent(save, save + ".bak\nfi"); }, "not a whole intent", true},
        {"a folder", [](auto&, auto& save) { fs::create_directories(save + ".moving"); }, "it is a folder", true},
        {"a FIFO", [](auto&, auto& save) { ASSERT_EQ(::mkfifo((save + ".moving").c_str(), 0644), 0); }, "not a regular file", true},
        {"stale, saying nothing of its files", [&](auto&, auto& save) { intent(save, save + ".bak\nfile\n"); }, "dropped the interrupted move", false},
        {"stale, its file changed since",
         [&](auto&, auto& save) { intent(save, save + ".bak\nfile 1 2 3\n"); },
         "has changed since the move began", false},
        {"stale, with a file it did not list",
         [&](auto&, auto& save) {
             writeBytes(save + "-journal", "");
             intent(save, save + ".bak\n-wal\n");
         },
         "the move did not list it", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir top("intent");
        const std::string dir = top.file("data"), save = dir + "/save.db";
        fs::create_directories(top.file("victim"));
        writeBytes(top.file("victim/save.db.bak"), "someone else's");
        SettingsStore::open(save)->setInt("MyMoney", 345);
        c.make(dir, save);
        engine::Log::instance().clear();
        auto store = SettingsStore::open(save);
        EXPECT_EQ(store->getInt("MyMoney"), 345) << "the save is used as it is";
        EXPECT_TRUE(store->unusableReason().empty());
        const auto errors = testsupport::errorLines();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(save + ".moving"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
        EXPECT_EQ(fs::exists(fs::symlink_status(save + ".moving")), c.intentLeft);
        EXPECT_FALSE(fs::exists(save + ".bak"));
        EXPECT_EQ(readBytes(top.file("victim/save.db.bak")), "someone else's");
    }
}

// A lock file that cannot be locked never means a run without the lock: a folder, a link or a FIFO
// at its place refuses the game with one line naming it and saying what to do, the save untouched.
TEST(OneGamePerSave, ALockPathThatCannotBeLockedRefusesTheGame) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "FIFOs and links of the native file system";
#endif
    struct Case {
        const char* name;
        std::function<void(const std::string& lock)> make;
        const char* says;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& lock) { fs::create_directories(lock); }, "is a folder"},
        {"a link", [](const std::string& lock) { fs::create_symlink(lock + ".elsewhere", lock); }, "is a symbolic link"},
        {"a FIFO", [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0); }, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("lock-path");
        const std::string save = dir.file("save.db");
        SettingsStore::open(save)->setInt("MyMoney", 12);
        fs::remove(save + ".lock");
        c.make(save + ".lock");
        const auto before = filesIn(dir.path());
        try {
            SettingsStore::open(save);
            ADD_FAILURE() << "the store opened without its lock";
        } catch (const engine::StoreRefused& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find(save + ".lock " + c.says), std::string::npos) << m;
            EXPECT_NE(m.find("remove or rename " + save + ".lock"), std::string::npos) << m;
        }
        EXPECT_EQ(filesIn(dir.path()), before);
    }
}

// --- links ---------------------------------------------------------------------------------------

TEST(SaveLinks, ASymlinkedSaveIsRefusedAndTheLogIsNeverWrittenThroughALink) {
    TempDir dir("links");
    const std::string real = dir.file("elsewhere/real.db"), save = dir.file("data/save.db");
    fs::create_directories(dir.file("elsewhere"));
    fs::create_directories(dir.file("data"));
    SettingsStore::open(real)->setInt("MyMoney", 12);
    fs::create_symlink(real, save);
    writeBytes(dir.file("elsewhere/target.log"), "");
    fs::create_symlink(dir.file("elsewhere/target.log"), dir.file("data/sword-duel.log"));

    std::ostringstream out, err;
    const std::string script = dir.write("s.scenario", "frames 1\n");
    const int code = app::runGame({"--headless", "--quiet", "--script", script, "--save", save, "--assets", bottest::shippedAssets()},
                                  out, err, nullptr);
    EXPECT_EQ(code, 0) << err.str();
    EXPECT_NE(err.str().find(save + " cannot be used (it is a symbolic link"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("sword-duel.log is a symbolic link"), std::string::npos) << err.str();
    EXPECT_EQ(readBytes(dir.file("elsewhere/target.log")), "") << "the log was written through the link";
    EXPECT_TRUE(fs::is_symlink(save));
    EXPECT_EQ(SettingsStore::open(real)->getInt("MyMoney"), 0 + 12) << "the linked save is untouched";
}

// The log beside the save is opened without waiting: a FIFO there is refused with one line and the
// run goes on; a log whose older copy's place cannot be used (a folder at sword-duel.log.1) is not
// written on past its limit, rather than trying again at every line.
TEST(SaveLinks, TheLogIsNeverAFifoAndARotationThatCannotBeDoneStopsIt) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "the browser build has no log file";
#endif
    const std::string script = "frames 1\n";
    {
        TempDir dir("log-fifo");
        ASSERT_EQ(::mkfifo(dir.file("sword-duel.log").c_str(), 0644), 0);
        std::ostringstream out, err;
        const int code = app::runGame({"--headless", "--quiet", "--script", dir.write("s.scenario", script), "--save", dir.file("save.db"),
                                       "--assets", bottest::shippedAssets()},
                                      out, err, nullptr);
        EXPECT_EQ(code, 0) << err.str();
        EXPECT_NE(err.str().find("the log file " + dir.file("sword-duel.log") + " is not a regular file; it is not written"), std::string::npos)
            << err.str();
    }
    {
        TempDir dir("log-rotate");
        const std::string full(1100 * 1024, 'x');
        writeBytes(dir.file("sword-duel.log"), full);
        fs::create_directories(dir.file("sword-duel.log.1"));
        std::ostringstream out, err;
        const int code = app::runGame({"--headless", "--quiet", "--script", dir.write("s.scenario", script), "--save", dir.file("save.db"),
                                       "--assets", bottest::shippedAssets()},
                                      out, err, nullptr);
        EXPECT_EQ(code, 0) << err.str();
        EXPECT_NE(err.str().find("cannot be moved to " + dir.file("sword-duel.log.1")), std::string::npos) << err.str();
        EXPECT_EQ(readBytes(dir.file("sword-duel.log")).size(), full.size()) << "the log grew past its limit";
    }
}

}  // namespace
