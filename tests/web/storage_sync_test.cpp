// The browser build's save copies to IndexedDB: never two at once, and commits during a copy
// queue exactly one more.
#include <gtest/gtest.h>

#include "backend/web/storage_sync.h"

namespace {

TEST(SyncQueue, CommitsDuringACopyQueueExactlyOneMore) {
    web::SyncQueue q;
    EXPECT_TRUE(q.request());   // idle: the first commit starts a copy
    EXPECT_FALSE(q.request());  // running: queued
    EXPECT_FALSE(q.request());  // still only one queued
    EXPECT_TRUE(q.running());
    EXPECT_TRUE(q.queued());
    EXPECT_TRUE(q.finished());  // the queued copy starts
    EXPECT_FALSE(q.queued());
    EXPECT_TRUE(q.running());
    EXPECT_FALSE(q.finished());  // nothing more was written
    EXPECT_FALSE(q.running());
}

TEST(SyncQueue, ACommitAfterTheCopyEndedStartsANewOne) {
    web::SyncQueue q;
    ASSERT_TRUE(q.request());
    EXPECT_FALSE(q.finished());
    EXPECT_TRUE(q.request());
    EXPECT_FALSE(q.request());
    EXPECT_TRUE(q.finished());
    EXPECT_FALSE(q.request());  // the second copy is running: queue again
    EXPECT_TRUE(q.finished());
    EXPECT_FALSE(q.finished());
}

}  // namespace
