/*
 * Tests the tracked allocator. Each block carries a TrackedBlockHeader just before the pointer it
 * returns. Headers are linked from tracker.head through their older links down to a sentinel, and
 * each holds a guardCopy that CheckTrackedMemory compares against the header fields. The tests
 * cover trace and dump lines in the log, list links and totals, damage to every header byte, the
 * 16-bit ID counter, the four settings, and use from several threads. The TrackedMemory fixture
 * requires zero live blocks before and after each test, restarts IDs at 0 and clears every
 * setting, so the expected IDs and trace lines are fixed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "diag_fixture.h"
#include "framework/diag/tracked_memory.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"

using diagtest::LogFixture;

namespace {

// The header sits TRACKED_HEADER_SIZE bytes before the user pointer; the tests read and damage it
// through this pointer.
TrackedBlockHeader* HeaderOf(void* p) {
    return reinterpret_cast<TrackedBlockHeader*>(static_cast<unsigned char*>(p) - TRACKED_HEADER_SIZE);
}

// Formats a pointer as 16 zero-padded lowercase hex digits, the form the expected trace and dump
// lines use after "addr:".
std::string Addr(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

class TrackedMemory : public LogFixture {
protected:
    void SetUp() override {
        LogFixture::SetUp();
        ASSERT_EQ(g_System.tracker.blockCount, 0);
        // With no block alive the numbering can start over, so that every
        // test sees the IDs of a fresh process.
        g_System.tracker.idCounter = 0;
    }
    // The block count is checked before the settings are cleared; clearing them keeps a test that
    // switched one on from adding lines to the next test's log.
    void TearDown() override {
        EXPECT_EQ(g_System.tracker.blockCount, 0) << "a test left blocks behind";
        g_System.tracker.traceAll = 0;
        g_System.tracker.totalsAfterEach = 0;
        g_System.tracker.checkAfterEach = 0;
        g_System.tracker.traceSize = 0;
        LogFixture::TearDown();
    }
    // Reopens the log first, so the returned text holds the dump and nothing else.
    std::string DumpOnly() {
        OpenLog();
        DumpTrackedMemory();
        return Log();
    }
};

}  // namespace

// With traceSize at 0, as TearDown leaves it, a 0-byte block is traced on both alloc and free. Its
// data shows as empty "<>", and nothing stands before "]" where the hex would go. p takes ID 0,
// and its free line repeats its own header even after q has taken the next ID.
TEST_F(TrackedMemory, ZeroByteBlocksAreTracedWithTheStartSettings) {
    void* p = TrackedAlloc(0, "zero.cpp", 7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Log(), "T:mem alloc  \tsize:0(0.000kb)  file:zero.cpp  line:7  ID:0  addr:" + Addr(p) + "  data:<> ]\r\n");

    void* q = TrackedAlloc(1, "one.cpp", 8);
    TrackedFree(q);
    OpenLog();
    TrackedFree(p);
    EXPECT_EQ(Log(), "T:mem free  \tsize:0(0.000kb)  file:zero.cpp  line:7  ID:0  addr:" + Addr(p) + "  data:<> ]\r\n");
}

// The dump is framed by prefixed empty lines and ends with the totals. The data part shows the
// first 16 bytes as text, with bytes below 0x20 or above 0x7F shown as '.'. Space, '~' and 0x7F
// stay as they are, so the bytes 0x7F, 0x80, 0x1F, 0x00, 0xFF give "\x7f....". The hex list
// repeats the same 16 bytes, and the other 84 'Q's are not shown. 100 bytes is 100/1024 = 0.098kb.
TEST_F(TrackedMemory, BlockLineShowsSixteenBytesAsTextAndHex) {
    unsigned char* p = static_cast<unsigned char*>(TrackedAlloc(100, "test.cpp", 42));
    ASSERT_NE(p, nullptr);
    const unsigned char bytes[16] = {'A', 'b', ' ', '~', 0x7F, 0x80, 0x1F, 0x00, 0xFF, 0x20, 'z', '0', 0x81, 0x0A, 'x', 'y'};
    std::memcpy(p, bytes, 16);
    std::memset(p + 16, 'Q', 84);
    EXPECT_EQ(DumpOnly(), "T:\r\nT:Alloc memory dump\r\nT:\tsize:100(0.098kb)  file:test.cpp  line:42  ID:0  addr:" +
                              Addr(p) +
                              "  data:<Ab ~\x7f...." " z0..xy> [41 62 20 7e 7f 80 1f 00 ff 20 7a 30 81 0a 78 79]\r\n"
                              "T:\tTotal size:100(0.098kb)  Alloc num:1\r\nT:\r\n");
    TrackedFree(p);

    // A 3-byte block shows only its 3 bytes, and the LF prints as '.'. It gets ID 1 because the
    // freed first block used 0, and IDs are not reused.
    unsigned char* small = static_cast<unsigned char*>(TrackedAlloc(3, "", 0));
    std::memcpy(small, "ab\n", 3);
    EXPECT_EQ(DumpOnly(), "T:\r\nT:Alloc memory dump\r\nT:\tsize:3(0.003kb)  file:  line:0  ID:1  addr:" + Addr(small) +
                              "  data:<ab.> [61 62 0a]\r\n"
                              "T:\tTotal size:3(0.003kb)  Alloc num:1\r\nT:\r\n");
    TrackedFree(small);
}

// The header keeps at most 15 characters of the file text, taking the tail of a longer one: the 20
// characters "a..t" become "fghijklmnopqrst". A null file is stored as empty. The line is stored
// in 16 bits, so -1 becomes 65535 and 70000 becomes 70000 - 65536 = 4464.
TEST_F(TrackedMemory, FileTextKeepsItsLastFifteenCharactersAndLineIsCutTo16Bits) {
    struct {
        const char* file;
        int line;
        const char* storedFile;
        unsigned storedLine;
    } cases[] = {
        {"abcdefghijklmnopqrst", 1, "fghijklmnopqrst", 1},
        {"abcdefghijklmno", 2, "abcdefghijklmno", 2},
        {"abcdefghijklmn", 3, "abcdefghijklmn", 3},
        {"", 0, "", 0},
        {nullptr, -1, "", 65535},
        {"x", 70000, "x", 70000 & 0xFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storedFile);
        void* p = TrackedAlloc(8, c.file, c.line);
        TrackedBlockHeader* h = HeaderOf(p);
        EXPECT_STREQ(h->file, c.storedFile);
        EXPECT_EQ(h->line, c.storedLine);
        std::string dump = DumpOnly();
        EXPECT_NE(dump.find(std::string("  file:") + c.storedFile + "  line:" + std::to_string(c.storedLine) + "  ID:"),
                  std::string::npos);
        TrackedFree(p);
    }
}

// After three allocations, head is the newest block c and sentinel.newer is the oldest block a.
// a's older link points back at the sentinel, and c's newer link is null. The dump walks from the
// head, so c is listed before b, and b before a.
TEST_F(TrackedMemory, ListOrderHeadAndSentinel) {
    void* a = TrackedAlloc(1, "a", 1);
    void* b = TrackedAlloc(2, "b", 2);
    void* c = TrackedAlloc(3, "c", 3);
    TrackerState& t = g_System.tracker;
    EXPECT_EQ(t.head, HeaderOf(c));
    EXPECT_EQ(t.sentinel.newer, HeaderOf(a));
    EXPECT_EQ(HeaderOf(a)->older, &t.sentinel);
    EXPECT_EQ(HeaderOf(c)->newer, nullptr);
    EXPECT_EQ(t.totalSize, 6);
    EXPECT_EQ(t.blockCount, 3);

    std::string dump = DumpOnly();
    size_t pa = dump.find("file:a "), pb = dump.find("file:b "), pc = dump.find("file:c ");
    ASSERT_NE(pa, std::string::npos);
    EXPECT_LT(pc, pb);
    EXPECT_LT(pb, pa);
    EXPECT_NE(dump.find("\tTotal size:6(0.006kb)  Alloc num:3\r\n"), std::string::npos);

    // Freeing the middle block joins its neighbours, freeing the head moves the head to a, and
    // freeing the last block returns the head to the sentinel. The checks after each free show the
    // guards still match.
    TrackedFree(b);
    EXPECT_EQ(HeaderOf(c)->older, HeaderOf(a));
    EXPECT_EQ(HeaderOf(a)->newer, HeaderOf(c));
    EXPECT_EQ(CheckTrackedMemory(), 0);
    TrackedFree(c);
    EXPECT_EQ(t.head, HeaderOf(a));
    EXPECT_EQ(HeaderOf(a)->newer, nullptr);
    EXPECT_EQ(CheckTrackedMemory(), 0);
    TrackedFree(a);
    EXPECT_EQ(t.head, &t.sentinel);
    EXPECT_EQ(t.sentinel.newer, nullptr);
    // After the links are rewritten, the sentinel's fields still equal its guard copy, so
    // unlinking keeps the sentinel's guard in step as well.
    EXPECT_EQ(0, std::memcmp(&t.sentinel, t.sentinel.guardCopy, TRACKED_HEADER_FIELDS));
    EXPECT_EQ(DumpOnly(), "T:\r\nT:Alloc memory dump\r\nT:\tTotal size:0(0.000kb)  Alloc num:0\r\nT:\r\n");
    // A null pointer is ignored and leaves the count at zero.
    TrackedFree(nullptr);
    EXPECT_EQ(t.blockCount, 0);
}

// Realloc keeps the block's place between a and c. It takes the next ID, records the new file and
// line, copies the old bytes, zeroes any growth and adjusts totalSize by the difference.
TEST_F(TrackedMemory, ReallocKeepsPlaceTakesNewIdAndZeroesGrowth) {
    void* a = TrackedAlloc(4, "a", 1);
    unsigned char* b = static_cast<unsigned char*>(TrackedAlloc(8, "b", 2));
    void* c = TrackedAlloc(4, "c", 3);
    std::memset(b, 0xAB, 8);
    // idCounter holds the ID the next allocation will take, which is 3 here after a, b and c.
    uint16_t nextId = g_System.tracker.idCounter;

    unsigned char* grown = static_cast<unsigned char*>(TrackedRealloc(b, 4096, "grown", 9));
    ASSERT_NE(grown, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(grown[i], 0xAB);
    for (int i = 8; i < 4096; ++i) ASSERT_EQ(grown[i], 0) << i;
    TrackedBlockHeader* h = HeaderOf(grown);
    EXPECT_EQ(h->id, nextId);
    EXPECT_STREQ(h->file, "grown");
    EXPECT_EQ(h->line, 9);
    EXPECT_EQ(h->size, 4096u);
    EXPECT_EQ(g_System.tracker.totalSize, 4 + 4096 + 4);
    EXPECT_EQ(g_System.tracker.blockCount, 3);
    EXPECT_EQ(h->older, HeaderOf(a));
    EXPECT_EQ(h->newer, HeaderOf(c));
    EXPECT_EQ(HeaderOf(a)->newer, h);
    EXPECT_EQ(HeaderOf(c)->older, h);
    EXPECT_EQ(CheckTrackedMemory(), 0);

    // The head moves with a reallocated newest block.
    void* c2 = TrackedRealloc(c, 1, "", 0);
    EXPECT_EQ(g_System.tracker.head, HeaderOf(c2));
    EXPECT_EQ(g_System.tracker.totalSize, 4 + 4096 + 1);
    // Shrinking to 2 keeps the first bytes, so byte 1 is still 0xAB. The total becomes 4 + 2 + 1.
    void* shrunk = TrackedRealloc(grown, 2, "", 0);
    EXPECT_EQ(static_cast<unsigned char*>(shrunk)[1], 0xAB);
    EXPECT_EQ(g_System.tracker.totalSize, 4 + 2 + 1);
    EXPECT_EQ(CheckTrackedMemory(), 0);

    std::string dump = DumpOnly();
    // The 4096-byte grow took nextId, c2 took nextId+1 and this shrink took nextId+2, so every
    // realloc consumes one ID.
    EXPECT_NE(dump.find("ID:" + std::to_string(nextId + 2) + "  addr:" + Addr(shrunk)), std::string::npos);

    // From null it is a plain allocation.
    void* fresh = TrackedRealloc(nullptr, 5, "n", 4);
    EXPECT_EQ(HeaderOf(fresh)->size, 5u);
    EXPECT_EQ(g_System.tracker.head, HeaderOf(fresh));
    EXPECT_EQ(g_System.tracker.blockCount, 4);
    // 4 (a) + 2 (shrunk) + 1 (c2) + 5 (fresh) = 12.
    EXPECT_EQ(g_System.tracker.totalSize, 12);

    TrackedFree(fresh);
    TrackedFree(shrunk);
    TrackedFree(c2);
    TrackedFree(a);
}

TEST_F(TrackedMemory, ReallocOfZeroByteBlockIsTracedAsRealloc) {
    void* p = TrackedAlloc(5, "", 0);
    OpenLog();
    // p took ID 0 and the realloc takes ID 1. The new size of 0 falls under the zero-size trace
    // setting, so the line reads "mem realloc".
    void* q = TrackedRealloc(p, 0, "", 0);
    EXPECT_EQ(Log(), "T:mem realloc  \tsize:0(0.000kb)  file:  line:0  ID:1  addr:" + Addr(q) + "  data:<> ]\r\n");
    TrackedFree(q);
}

// All three entry points return null for a negative size. The failed realloc leaves the existing
// block, its size, the count and the total untouched, and the list still checks clean.
TEST_F(TrackedMemory, NegativeSizeIsRefused) {
    void* keep = TrackedAlloc(4, "", 0);
    EXPECT_EQ(TrackedAlloc(-1, "", 0), nullptr);
    EXPECT_EQ(TrackedAllocZeroed(-5, "", 0), nullptr);
    EXPECT_EQ(TrackedRealloc(keep, -1, "", 0), nullptr);
    EXPECT_EQ(g_System.tracker.blockCount, 1);
    EXPECT_EQ(g_System.tracker.totalSize, 4);
    EXPECT_EQ(HeaderOf(keep)->size, 4u);
    EXPECT_EQ(CheckTrackedMemory(), 0);
    TrackedFree(keep);
}

TEST_F(TrackedMemory, ZeroedAllocationClearsRecycledMemory) {
    // The dirty block is freed just before the zeroed request of the same size, and this repeats
    // over several rounds, so the zeroed allocation has a chance to reuse memory that still holds
    // 0xEE.
    for (int round = 0; round < 4; ++round) {
        void* dirty = TrackedAlloc(200, "", 0);
        std::memset(dirty, 0xEE, 200);
        TrackedFree(dirty);
        unsigned char* p = static_cast<unsigned char*>(TrackedAllocZeroed(200, "", 0));
        for (int i = 0; i < 200; ++i) ASSERT_EQ(p[i], 0);
        TrackedFree(p);
    }
}

TEST_F(TrackedMemory, IdCounterWrapsAfter65536Allocations) {
    // The 65535 alloc/free pairs use IDs 0 to 65534, so last takes 65535, and the 16-bit counter
    // then wraps to 0 for the next block.
    for (int i = 0; i < 65535; ++i) TrackedFree(TrackedAlloc(1, "", 0));
    void* last = TrackedAlloc(1, "", 0);
    void* wrapped = TrackedAlloc(1, "", 0);
    EXPECT_EQ(HeaderOf(last)->id, 65535);
    EXPECT_EQ(HeaderOf(wrapped)->id, 0);
    EXPECT_NE(DumpOnly().find("  ID:0  addr:" + Addr(wrapped)), std::string::npos);
    TrackedFree(last);
    TrackedFree(wrapped);
}

// Each header byte, from the one just before the data back to the first, is flipped with 0x5A in
// turn. Every flip must make the check return -1 and log the failure text, the header values and
// p's data ("payload" and its NUL). With the byte restored, the check must return 0 again. The
// neighbours give p real blocks on both sides instead of the sentinel or null.
TEST_F(TrackedMemory, EveryDamagedHeaderByteIsReported) {
    void* older = TrackedAlloc(4, "older", 1);
    unsigned char* p = static_cast<unsigned char*>(TrackedAllocZeroed(24, "victim.cpp", 5));
    void* newer = TrackedAlloc(4, "newer", 1);
    std::memcpy(p, "payload", 8);
    for (int offset = 1; offset <= TRACKED_HEADER_SIZE; ++offset) {
        SCOPED_TRACE(offset);
        unsigned char* target = p - offset;
        unsigned char saved = *target;
        *target ^= 0x5A;
        OpenLog();
        EXPECT_EQ(CheckTrackedMemory(), -1);
        std::string log = Log();
        // rfind from position 0 tests whether the log starts with the failure text.
        EXPECT_EQ(log.rfind("T:以下のメモリ確保情報が破損しました\tsize:", 0), 0u) << log;
        EXPECT_NE(log.find("addr:" + Addr(p) + "  data:<payload."), std::string::npos) << log;
        // The first CR LF is also the last, so the damaged block is reported on one line only,
        // even though its neighbours link to it.
        EXPECT_EQ(log.find("\r\n"), log.size() - 2) << "one line only";
        *target = saved;
        EXPECT_EQ(CheckTrackedMemory(), 0);
    }
    TrackedFree(newer);
    TrackedFree(p);
    TrackedFree(older);
}

// One bit flipped in b's guard copy, not in the header, still counts as damage, and only b's line
// is logged; a and c stay out of the report.
TEST_F(TrackedMemory, DamageIsReportedExactlyForTheDamagedBlock) {
    void* a = TrackedAlloc(4, "a", 1);
    unsigned char* b = static_cast<unsigned char*>(TrackedAlloc(4, "b", 2));
    void* c = TrackedAlloc(4, "c", 3);
    std::memset(b, 'z', 4);
    HeaderOf(b)->guardCopy[20] ^= 1;  // the size inside the guard copy
    OpenLog();
    EXPECT_EQ(CheckTrackedMemory(), -1);
    EXPECT_EQ(Log(), "T:以下のメモリ確保情報が破損しました\tsize:4(0.004kb)  file:b  line:2  ID:1  addr:" + Addr(b) +
                         "  data:<zzzz> [7a 7a 7a 7a]\r\n");
    HeaderOf(b)->guardCopy[20] ^= 1;
    TrackedFree(c);
    TrackedFree(b);
    TrackedFree(a);
}

// Linking, relinking and unlinking write the neighbours' links; damage
// elsewhere in a neighbour's header must still show at the next check.
TEST_F(TrackedMemory, DamageSurvivesOperationsOnNeighbours) {
    void* a = TrackedAlloc(4, "a", 1);
    void* b = TrackedAlloc(4, "b", 2);
    void* c = TrackedAlloc(4, "c", 3);
    // b's line and c's ID are damaged outside the link fields. Linking d next to c, the two
    // reallocs and freeing c all write links into damaged neighbours, and the check after each
    // step must still fail.
    HeaderOf(b)->line ^= 0x100;
    HeaderOf(c)->id ^= 0x100;
    void* d = TrackedAlloc(4, "d", 4);  // links behind the damaged head c
    EXPECT_EQ(CheckTrackedMemory(), -1);
    // With c's ID restored, only b stays damaged through the reallocs and the free of c.
    HeaderOf(c)->id ^= 0x100;
    d = TrackedRealloc(d, 64, "d", 4);
    c = TrackedRealloc(c, 64, "c", 3);  // relinks its neighbours b and d
    EXPECT_EQ(CheckTrackedMemory(), -1);
    TrackedFree(c);  // unlinks next to b
    EXPECT_EQ(CheckTrackedMemory(), -1);
    HeaderOf(b)->line ^= 0x100;
    // Once b's line is restored the check passes, so none of the operations left a guard copy out
    // of step.
    EXPECT_EQ(CheckTrackedMemory(), 0);
    TrackedFree(d);
    TrackedFree(b);
    TrackedFree(a);
}

// A 0-byte block whose size is damaged to 1000 is reported with that size, 1000/1024 = 0.977kb,
// yet its data still shows as empty "<>".
TEST_F(TrackedMemory, DamagedSizeDoesNotReadPastTheBlock) {
    void* p = TrackedAlloc(0, "", 0);
    HeaderOf(p)->size = 1000;
    OpenLog();
    EXPECT_EQ(CheckTrackedMemory(), -1);
    EXPECT_NE(Log().find("\tsize:1000(0.977kb)"), std::string::npos);
    EXPECT_NE(Log().find("data:<> ]\r\n"), std::string::npos);
    HeaderOf(p)->size = 0;
    TrackedFree(p);
}

namespace {
struct AllocArgs {
    OsEvent* done;
};
// Runs one alloc/free pair on another thread and then signals done. If the tracker lock were still
// held, the thread would block, and the wait in the test would time out after 10000 ms.
unsigned int AllocOnce(void* raw) {
    TrackedFree(TrackedAlloc(16, "", 0));
    OsSetEvent(static_cast<AllocArgs*>(raw)->done);
    return 0;
}
}  // namespace

TEST_F(TrackedMemory, FailedCheckReleasesTheLock) {
    void* p = TrackedAlloc(4, "", 0);
    HeaderOf(p)->id ^= 1;
    EXPECT_EQ(CheckTrackedMemory(), -1);
    AllocArgs args{OsCreateEvent(0)};
    OsThread* thread = OsCreateThread(AllocOnce, &args);
    EXPECT_EQ(OsWaitEvent(args.done, 10000), OS_WAIT_SIGNALLED) << "the tracker lock was kept";
    OsJoinThread(thread);
    OsCloseEvent(args.done);
    HeaderOf(p)->id ^= 1;
    TrackedFree(p);
}

// traceAll traces a 2-byte block. traceSize 2 traces the free of that block. traceSize -1 traces a
// 9-byte allocation. With traceSize 5, the 6-byte block is neither allocated nor freed with a
// trace, so the log stays empty.
TEST_F(TrackedMemory, SettingsTraceTotalsAndCheck) {
    TrackerState& t = g_System.tracker;
    t.traceAll = 1;
    void* p = TrackedAlloc(2, "", 0);
    std::string log = Log();
    EXPECT_EQ(log.rfind("T:mem alloc  \tsize:2(0.002kb)", 0), 0u);
    t.traceAll = 0;

    t.traceSize = 2;
    OpenLog();
    TrackedFree(p);
    EXPECT_EQ(Log().rfind("T:mem free  \tsize:2(0.002kb)", 0), 0u);

    t.traceSize = -1;
    OpenLog();
    p = TrackedAlloc(9, "", 0);
    EXPECT_EQ(Log().rfind("T:mem alloc  \tsize:9(0.009kb)", 0), 0u);
    t.traceSize = 5;
    OpenLog();
    TrackedFree(TrackedAlloc(6, "", 0));
    EXPECT_EQ(Log(), "");

    t.totalsAfterEach = 1;
    OpenLog();
    void* q = TrackedAlloc(7, "", 0);
    TrackedFree(q);
    // With the 9-byte block p live, allocating 7 gives 16 bytes in 2 blocks, and the free drops
    // back to 9 bytes in 1 block.
    EXPECT_EQ(Log(), "T:\tTotal size:16(0.016kb)  Alloc num:2\r\nT:\tTotal size:9(0.009kb)  Alloc num:1\r\n");
    t.totalsAfterEach = 0;

    t.checkAfterEach = 1;
    // With checkAfterEach on, the damage to p's line is reported after both the alloc and the free
    // of q.
    HeaderOf(p)->line ^= 1;
    OpenLog();
    q = TrackedAlloc(7, "", 0);
    EXPECT_NE(Log().find("以下のメモリ確保情報が破損しました"), std::string::npos);
    OpenLog();
    TrackedFree(q);
    EXPECT_NE(Log().find("以下のメモリ確保情報が破損しました"), std::string::npos);
    HeaderOf(p)->line ^= 1;
    t.checkAfterEach = 0;
    TrackedFree(p);
}

// The log's own working copy of a long text is a tracked block with no file
// text and line -1; traced, it is listed around the text it carries.
TEST_F(TrackedMemory, LogCopiesAreTrackedWithLine65535) {
    g_System.tracker.traceAll = 1;
    std::string text(300, 'x');
    WriteLog((text + "\n").c_str());
    std::vector<std::string> lines = zt::LogLines();
    // Three lines in order, alloc trace, the text, free trace, show that the copy is freed right
    // after the text is written.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("mem alloc  \tsize:603(0.589kb)  file:  line:65535  ID:0  addr:", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1], text);
    EXPECT_EQ(lines[2].rfind("mem free  \tsize:603(0.589kb)  file:  line:65535  ID:0  addr:", 0), 0u) << lines[2];
}

TEST_F(TrackedMemory, TotalsLineAndResult) {
    void* p = TrackedAlloc(1536, "", 0);
    OpenLog();
    // 1536/1024 = 1.500kb; the function returns -1, as the log writers do.
    EXPECT_EQ(WriteTrackedTotals(), -1);
    EXPECT_EQ(Log(), "T:\tTotal size:1536(1.500kb)  Alloc num:1\r\n");
    TrackedFree(p);
}

TEST_F(TrackedMemory, GuardsStayValidThroughMixedOperations) {
    std::vector<void*> live;
    uint32_t seed = 12345;
    // A fixed linear congruential step makes the 3000 operations the same on every run. The comma
    // operator stores the new seed, then returns its bits 16 to 30.
    auto next = [&seed]() { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    int expectedTotal = 0;
    for (int step = 0; step < 3000; ++step) {
        unsigned r = next();
        // An empty list always allocates, so realloc and free never pick from an empty vector.
        if (live.empty() || r % 3 == 0) {
            int size = static_cast<int>(next() % 300) + 1;
            live.push_back(TrackedAlloc(size, "mix", step));
            expectedTotal += size;
        } else if (r % 3 == 1) {
            size_t i = next() % live.size();
            int size = static_cast<int>(next() % 300) + 1;
            // The header's size is read before the realloc or free, so expectedTotal follows
            // totalSize exactly.
            expectedTotal += size - static_cast<int>(HeaderOf(live[i])->size);
            live[i] = TrackedRealloc(live[i], size, "mix", step);
        } else {
            size_t i = next() % live.size();
            expectedTotal -= static_cast<int>(HeaderOf(live[i])->size);
            TrackedFree(live[i]);
            live.erase(live.begin() + static_cast<long>(i));
        }
        if (step % 100 == 0) {
            // Checking every 100 steps stops the loop close to the step that first broke a guard.
            ASSERT_EQ(CheckTrackedMemory(), 0) << step;
        }
    }
    EXPECT_EQ(CheckTrackedMemory(), 0);
    EXPECT_EQ(g_System.tracker.totalSize, expectedTotal);
    EXPECT_EQ(g_System.tracker.blockCount, static_cast<int>(live.size()));
    int walked = 0;
    // Walking older links from the head must reach the sentinel after exactly one step per live
    // block, and each newer link must point back at the block it came from.
    for (TrackedBlockHeader* h = g_System.tracker.head; h != &g_System.tracker.sentinel; h = h->older) {
        if (h->newer != nullptr) {
            EXPECT_EQ(h->newer->older, h);
        }
        ++walked;
    }
    EXPECT_EQ(walked, static_cast<int>(live.size()));
    for (void* p : live) TrackedFree(p);
}

namespace {
// Each thread cycles through 8 slots for 20000 steps. On every third step a held block is
// reallocated to 1 to 64 bytes. On the other steps the slot is freed, null at first and then
// ignored, and a new block is allocated.
unsigned int Churn(void*) {
    void* held[8] = {};
    for (int i = 0; i < 20000; ++i) {
        int slot = i % 8;
        if (held[slot] != nullptr && i % 3 == 0) {
            held[slot] = TrackedRealloc(held[slot], i % 64 + 1, "", 0);
        } else {
            TrackedFree(held[slot]);
            held[slot] = TrackedAlloc(i % 64 + 1, "", 0);
        }
    }
    for (void* p : held) TrackedFree(p);
    return 0;
}
}  // namespace

// Four threads share one list. Any lost update to the links, the count or the total would leave
// nonzero totals or a failing check after the joins.
TEST_F(TrackedMemory, ThreadsShareTheList) {
    OsThread* threads[4];
    for (OsThread*& t : threads) t = OsCreateThread(Churn, nullptr);
    for (OsThread* t : threads) OsJoinThread(t);
    EXPECT_EQ(g_System.tracker.blockCount, 0);
    EXPECT_EQ(g_System.tracker.totalSize, 0);
    EXPECT_EQ(CheckTrackedMemory(), 0);
}

// No log has been opened. The dump writes nothing, the check returns 0, and even the 0-byte block,
// which the first test shows is traced, leaves no Log.txt behind.
TEST(TrackedMemoryWithoutLog, DumpBeforeTheLogWritesNothing) {
    zt::ScopedTempDir dir;
    void* p = TrackedAlloc(0, "", 0);
    DumpTrackedMemory();
    EXPECT_EQ(CheckTrackedMemory(), 0);
    TrackedFree(p);
    EXPECT_FALSE(zt::FileExists("Log.txt"));
}
