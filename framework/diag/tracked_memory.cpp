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
    // Created on first use. Threads may make their first allocations at the
    // same time, so one of them creates it under the guard and publishes it.
    if (!__atomic_load_n(&tracker->lockCreated, __ATOMIC_ACQUIRE)) {
        OsEnterSpinLock(&tracker->createGuard);
        if (!tracker->lockCreated) {
            tracker->lock = OsCreateCriticalSection();
            if (tracker->lock != nullptr) __atomic_store_n(&tracker->lockCreated, 1, __ATOMIC_RELEASE);
        }
        OsLeaveSpinLock(&tracker->createGuard);
        if (tracker->lock == nullptr) return;
    }
    OsEnterCriticalSection(tracker->lock);
}

void LeaveTrackerLock(void) {
    if (g_System.tracker.lockCreated) OsLeaveCriticalSection(g_System.tracker.lock);
}

// Every field is written to the header and to its guard copy from the same
// value, never copied back out of the header: reading the header widely
// right after its narrow stores would stall the processor on every call.
static void PutField(TrackedBlockHeader* header, size_t offset, const void* value, size_t size) {
    std::memcpy(reinterpret_cast<unsigned char*>(header) + offset, value, size);
    std::memcpy(header->guardCopy + offset, value, size);
}

// A neighbour gets only its changed link written, in the header and in the
// guard copy: a full refresh would also bless damage elsewhere in its header,
// and the next check would miss it.
static void SetNewer(TrackedBlockHeader* header, TrackedBlockHeader* newer) {
    PutField(header, offsetof(TrackedBlockHeader, newer), &newer, sizeof newer);
}

static void SetOlder(TrackedBlockHeader* header, TrackedBlockHeader* older) {
    PutField(header, offsetof(TrackedBlockHeader, older), &older, sizeof older);
}

static unsigned char* UserBytes(TrackedBlockHeader* header) {
    return reinterpret_cast<unsigned char*>(header) + TRACKED_HEADER_SIZE;
}

static TrackedBlockHeader* HeaderOf(void* pointer) {
    return reinterpret_cast<TrackedBlockHeader*>(static_cast<unsigned char*>(pointer) - TRACKED_HEADER_SIZE);
}

// File tail, line, a new ID and the size.
static void SetOrigin(TrackedBlockHeader* header, const char* file, int line, int size) {
    char tail[sizeof header->file] = {};
    // The framework's own calls pass "": no string work for them.
    if (file != nullptr && file[0] != '\0') {
        size_t length = std::strlen(file);
        const char* from = length >= TRACKED_FILE_TAIL ? file + length - TRACKED_FILE_TAIL : file;
        std::memcpy(tail, from, std::strlen(from));
    }
    uint16_t id = g_System.tracker.idCounter++;
    uint16_t line16 = static_cast<uint16_t>(line);
    uint32_t size32 = static_cast<uint32_t>(size);
    PutField(header, offsetof(TrackedBlockHeader, file), tail, sizeof tail);
    PutField(header, offsetof(TrackedBlockHeader, id), &id, sizeof id);
    PutField(header, offsetof(TrackedBlockHeader, line), &line16, sizeof line16);
    PutField(header, offsetof(TrackedBlockHeader, size), &size32, sizeof size32);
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
    SetOrigin(header, file, line, size);

    if (tracker->head == nullptr) tracker->head = &tracker->sentinel;
    SetNewer(tracker->head, header);
    SetOlder(header, tracker->head);
    SetNewer(header, nullptr);
    tracker->head = header;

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
    SetOrigin(header, file, line, size);
    SetOlder(header, header->older);
    SetNewer(header, header->newer);

    SetNewer(header->older, header);
    if (header->newer != nullptr) SetOlder(header->newer, header);
    if (wasHead) tracker->head = header;

    tracker->totalSize += size - static_cast<int>(oldSize);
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
