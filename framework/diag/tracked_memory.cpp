#include "framework/diag/tracked_memory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_block.h"
#include "platform/os/critical_section.h"

// The file text keeps at most this many of its last characters.
enum { TRACKED_FILE_TAIL = 15 };

void EnterTrackerLock(void) {
    TrackerState* tracker = &g_System.tracker;
    // Created without protection: the first allocation comes from the
    // application thread during start-up.
    if (!tracker->lockCreated) {
        tracker->lock = OsCreateCriticalSection();
        if (tracker->lock == nullptr) return;
        tracker->lockCreated = 1;
    }
    OsEnterCriticalSection(tracker->lock);
}

void LeaveTrackerLock(void) {
    if (g_System.tracker.lockCreated) OsLeaveCriticalSection(g_System.tracker.lock);
}

void RefreshTrackedGuard(TrackedBlockHeader* header) {
    std::memcpy(header->guardCopy, header, TRACKED_HEADER_FIELDS);
}

// A neighbour gets only the changed link written into its guard copy: a full
// refresh would also bless any damage elsewhere in its header, and the next
// check would miss it.
static void SetNewer(TrackedBlockHeader* header, TrackedBlockHeader* newer) {
    header->newer = newer;
    std::memcpy(header->guardCopy + offsetof(TrackedBlockHeader, newer), &newer, sizeof newer);
}

static void SetOlder(TrackedBlockHeader* header, TrackedBlockHeader* older) {
    header->older = older;
    std::memcpy(header->guardCopy + offsetof(TrackedBlockHeader, older), &older, sizeof older);
}

static unsigned char* UserBytes(TrackedBlockHeader* header) {
    return reinterpret_cast<unsigned char*>(header) + TRACKED_HEADER_SIZE;
}

static TrackedBlockHeader* HeaderOf(void* pointer) {
    return reinterpret_cast<TrackedBlockHeader*>(static_cast<unsigned char*>(pointer) - TRACKED_HEADER_SIZE);
}

static void SetOrigin(TrackedBlockHeader* header, const char* file, int line) {
    std::memset(header->file, 0, sizeof header->file);
    if (file != nullptr) {
        size_t length = std::strlen(file);
        const char* tail = length >= TRACKED_FILE_TAIL ? file + length - TRACKED_FILE_TAIL : file;
        std::memcpy(header->file, tail, std::strlen(tail));
    }
    header->line = static_cast<uint16_t>(line);
    header->id = g_System.tracker.idCounter++;
}

static int IsTraced(int size) {
    const TrackerState* tracker = &g_System.tracker;
    return tracker->traceSize < 0 || size == tracker->traceSize || tracker->traceAll == 1;
}

static void Trace(const char* what, TrackedBlockHeader* header) {
    if (!IsTraced(static_cast<int>(header->size))) return;
    WriteLog(what);
    WriteTrackedBlockLine(header);
}

static void AfterChange(int check) {
    if (g_System.tracker.totalsAfterEach == 1) WriteTrackedTotals();
    if (check && g_System.tracker.checkAfterEach == 1) CheckTrackedMemory();
}

void* TrackedAlloc(int size, const char* file, int line) {
    if (size < 0) return nullptr;
    TrackerState* tracker = &g_System.tracker;
    EnterTrackerLock();
    TrackedBlockHeader* header =
        static_cast<TrackedBlockHeader*>(std::malloc(static_cast<size_t>(size) + TRACKED_HEADER_SIZE));
    if (header == nullptr) {
        DumpTrackedMemory();
        CheckTrackedMemory();
        LeaveTrackerLock();
        return nullptr;
    }
    header->size = static_cast<uint32_t>(size);
    SetOrigin(header, file, line);

    if (tracker->head == nullptr) tracker->head = &tracker->sentinel;
    SetNewer(tracker->head, header);
    header->older = tracker->head;
    tracker->head = header;
    header->newer = nullptr;
    RefreshTrackedGuard(header);

    tracker->totalSize += size;
    tracker->blockCount += 1;
    Trace("mem alloc  ", header);
    AfterChange(1);
    LeaveTrackerLock();
    return UserBytes(header);
}

void* TrackedAllocZeroed(int size, const char* file, int line) {
    void* pointer = TrackedAlloc(size, file, line);
    if (pointer != nullptr) std::memset(pointer, 0, static_cast<size_t>(size));
    return pointer;
}

void* TrackedRealloc(void* pointer, int size, const char* file, int line) {
    if (pointer == nullptr) return TrackedAlloc(size, file, line);
    if (size < 0) return nullptr;
    TrackerState* tracker = &g_System.tracker;
    EnterTrackerLock();
    TrackedBlockHeader* old = HeaderOf(pointer);
    int wasHead = tracker->head == old;
    uint32_t oldSize = old->size;
    TrackedBlockHeader* header =
        static_cast<TrackedBlockHeader*>(std::realloc(old, static_cast<size_t>(size) + TRACKED_HEADER_SIZE));
    if (header == nullptr) {
        DumpTrackedMemory();
        LeaveTrackerLock();
        return nullptr;
    }
    // A grown block reads as zeros beyond its old end.
    if (static_cast<uint32_t>(size) > oldSize) std::memset(UserBytes(header) + oldSize, 0, size - oldSize);
    SetOrigin(header, file, line);

    SetNewer(header->older, header);
    if (header->newer != nullptr) SetOlder(header->newer, header);
    if (wasHead) tracker->head = header;

    tracker->totalSize -= static_cast<int>(oldSize);
    header->size = static_cast<uint32_t>(size);
    tracker->totalSize += size;

    RefreshTrackedGuard(header);
    Trace("mem realloc  ", header);
    AfterChange(1);
    LeaveTrackerLock();
    return UserBytes(header);
}

void TrackedFree(void* pointer) {
    if (pointer == nullptr) return;
    TrackerState* tracker = &g_System.tracker;
    EnterTrackerLock();
    TrackedBlockHeader* header = HeaderOf(pointer);
    tracker->totalSize -= static_cast<int>(header->size);
    tracker->blockCount -= 1;
    if (tracker->checkAfterEach == 1) CheckTrackedMemory();

    SetNewer(header->older, header->newer);
    if (header->newer != nullptr) SetOlder(header->newer, header->older);
    if (tracker->head == header) tracker->head = header->older;

    Trace("mem free  ", header);
    AfterChange(0);
    std::free(header);
    LeaveTrackerLock();
}
