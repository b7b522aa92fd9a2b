#include <cstddef>
#include <cstdio>
#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_block.h"
#include "framework/diag/tracked_memory.h"

// At most this many user bytes are shown in a block line.
enum { TRACKED_PREVIEW = 16 };

void WriteTrackedBlockLine(const TrackedBlockHeader* header) {
    const unsigned char* data = reinterpret_cast<const unsigned char*>(header) + TRACKED_HEADER_SIZE;
    // A damaged header may claim more bytes than the block has; of the size
    // and its guard copy, the smaller one is the real size whenever only one
    // of the two was overwritten.
    uint32_t guardSize;
    std::memcpy(&guardSize, header->guardCopy + offsetof(TrackedBlockHeader, size), sizeof guardSize);
    uint32_t n = header->size < guardSize ? header->size : guardSize;
    if (n > TRACKED_PREVIEW) n = TRACKED_PREVIEW;

    char line[512];
    // The file text may have lost its terminator in a damaged header.
    int length = std::snprintf(line, sizeof line,
                               "\tsize:%d(%.3fkb)  file:%.*s  line:%d  ID:%d  addr:%016llx  data:<",
                               static_cast<int>(header->size), static_cast<int>(header->size) / 1024.0,
                               static_cast<int>(sizeof header->file), header->file, header->line, header->id,
                               static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(data)));
    for (uint32_t i = 0; i < n; ++i) line[length++] = (data[i] < 0x20 || data[i] > 0x7F) ? '.' : static_cast<char>(data[i]);
    length += std::snprintf(line + length, sizeof line - length, "> [");
    for (uint32_t i = 0; i < n; ++i) length += std::snprintf(line + length, sizeof line - length, "%02x ", data[i]);
    // The last character written (the final blank, or "[" for an empty
    // block) becomes the closing bracket.
    std::snprintf(line + length - 1, sizeof line - length + 1, "]\n");
    WriteLog(line);
}

static int IsListEnd(const TrackedBlockHeader* header) {
    return header == nullptr || header == &g_System.tracker.sentinel;
}

void DumpTrackedMemory(void) {
    EnterTrackerLock();
    WriteLog("\n");
    WriteLog("Alloc memory dump\n");
    for (const TrackedBlockHeader* h = g_System.tracker.head; !IsListEnd(h); h = h->older) WriteTrackedBlockLine(h);
    WriteTrackedTotals();
    WriteLog("\n");
    LeaveTrackerLock();
}

int CheckTrackedMemory(void) {
    EnterTrackerLock();
    for (const TrackedBlockHeader* h = g_System.tracker.head; !IsListEnd(h); h = h->older) {
        if (std::memcmp(h, h->guardCopy, TRACKED_HEADER_FIELDS) != 0) {
            WriteLog("以下のメモリ確保情報が破損しました");
            WriteTrackedBlockLine(h);
            LeaveTrackerLock();
            return -1;
        }
    }
    LeaveTrackerLock();
    return 0;
}

int WriteTrackedTotals(void) {
    int total = g_System.tracker.totalSize;
    return WriteLogFormat("\tTotal size:%d(%.3fkb)  Alloc num:%d", total, total / 1024.0, g_System.tracker.blockCount);
}
