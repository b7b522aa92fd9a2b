/*
 * Tests thread creation, joining and thread ids: a worker gets its argument and returns a value
 * that the join hands back, and ids must stay the same within one thread and differ between
 * threads alive at once.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/os/sleep.h"
#include "platform/os/thread.h"

namespace {

struct ThreadArgs {
    int input;
    uint32_t seenId;
};

unsigned int Twice(void* raw) {
    ThreadArgs* args = static_cast<ThreadArgs*>(raw);
    args->seenId = OsCurrentThreadId();
    return static_cast<unsigned int>(args->input * 2);
}

}  // namespace

TEST(OsThread, RunsWithItsArgumentAndJoinGivesTheResult) {
    ThreadArgs args{21, 0};
    OsThread* thread = OsCreateThread(Twice, &args);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(OsJoinThread(thread), 42u);
    EXPECT_NE(args.seenId, 0u);
    EXPECT_NE(args.seenId, 0xFFFFFFFFu);
    EXPECT_NE(args.seenId, OsCurrentThreadId());
    EXPECT_EQ(OsJoinThread(nullptr), 0u);
}

TEST(OsThread, IdsAreStablePerThreadAndDistinctBetweenLiveThreads) {
    uint32_t me = OsCurrentThreadId();
    EXPECT_NE(me, 0u);
    EXPECT_EQ(OsCurrentThreadId(), me);

    // Threads kept alive together must all carry different ids.
    static std::atomic<int> release{0};
    // Static so Record, a plain function with no captures, can reach them; a zero slot means its
    // thread has not recorded its id yet.
    static std::atomic<uint32_t> ids[8];
    struct Local {
        static unsigned int Record(void* raw) {
            int index = static_cast<int>(reinterpret_cast<intptr_t>(raw));
            ids[index] = OsCurrentThreadId();
            while (!release.load()) OsSleep(0);
            return ids[index] == OsCurrentThreadId() ? 1u : 0u;
        }
    };
    OsThread* threads[8];
    for (int i = 0; i < 8; ++i) threads[i] = OsCreateThread(Local::Record, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    // Releasing only after every slot is filled keeps all eight threads alive together, so the
    // distinctness check below compares threads that coexisted.
    for (int i = 0; i < 8; ++i) {
        while (ids[i].load() == 0) OsSleep(0);
    }
    release = 1;
    for (OsThread* t : threads) EXPECT_EQ(OsJoinThread(t), 1u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NE(ids[i].load(), me);
        for (int j = i + 1; j < 8; ++j) EXPECT_NE(ids[i].load(), ids[j].load());
    }
}
