// The in-memory log: a bounded window of the latest lines, and cursors that read every line once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/log.h"

namespace {

// A log with a small window, put back to the default afterwards (the log is process-wide).
class LogWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        log.clear();
        log.setMemoryLimit(4);
    }
    void TearDown() override {
        log.setMemoryLimit(engine::Log::kDefaultMemoryLines);
        log.clear();
    }
    void write(int from, int to) {
        for (int i = from; i < to; ++i) engine::log("line " + std::to_string(i));
    }
    std::vector<std::string> kept() const {
        std::vector<std::string> texts;
        for (const auto& l : log.lines()) texts.push_back(l.text);
        return texts;
    }
    engine::Log& log = engine::Log::instance();
};

TEST_F(LogWindowTest, KeepsTheLatestLinesAcrossWrapsAndLimitChanges) {
    write(0, 3);
    EXPECT_EQ(kept(), (std::vector<std::string>{"line 0", "line 1", "line 2"}));
    write(3, 10);  // wraps the four slots more than once
    EXPECT_EQ(kept(), (std::vector<std::string>{"line 6", "line 7", "line 8", "line 9"}));
    EXPECT_EQ(log.lines().front().text, "line 6");
    EXPECT_EQ(log.lines().back().text, "line 9");
    EXPECT_FALSE(log.contains("line 5"));
    EXPECT_EQ(log.count("line"), 4);
    log.setMemoryLimit(2);
    EXPECT_EQ(kept(), (std::vector<std::string>{"line 8", "line 9"}));
    log.setMemoryLimit(6);
    write(10, 13);
    EXPECT_EQ(kept(), (std::vector<std::string>{"line 8", "line 9", "line 10", "line 11", "line 12"}));
    log.clear();
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(LogWindowTest, ACursorReadsEveryLineOnceAndCountsWhatItMissed) {
    engine::LogCursor cursor = log.cursor();
    std::vector<std::string> read;
    auto collect = [&](const engine::LogLine& l) { read.push_back(l.text); };
    write(0, 3);
    EXPECT_EQ(log.read(cursor, collect), 0u);
    EXPECT_EQ(read, (std::vector<std::string>{"line 0", "line 1", "line 2"}));
    EXPECT_EQ(log.read(cursor, collect), 0u) << "nothing new";
    EXPECT_EQ(read.size(), 3u);

    write(3, 10);  // seven lines into four slots: three were never read
    read.clear();
    EXPECT_EQ(log.read(cursor, collect), 3u);
    EXPECT_EQ(read, (std::vector<std::string>{"line 6", "line 7", "line 8", "line 9"}));

    // Clearing forgets the lines but not the numbering: an old cursor reads only what follows.
    log.clear();
    write(10, 11);
    read.clear();
    EXPECT_EQ(log.read(cursor, collect), 0u);
    EXPECT_EQ(read, (std::vector<std::string>{"line 10"}));
}

TEST_F(LogWindowTest, LineBreaksAreWrittenOutInPlace) {
    engine::logError("a\nb\rc");
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "a\\nb\\rc");
    EXPECT_EQ(log.lines()[0].level, engine::LogLevel::Error);
}

}  // namespace
