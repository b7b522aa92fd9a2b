/*
 * Runs the I/O thread of a threaded DiskFile and the caller's half of its handshake. The caller
 * waits on doneEvent, writes the command fields and hands over; the thread wakes on requestEvent,
 * runs the command and signals done again. With a cache, the thread also wakes every
 * DISK_FILE_READ_AHEAD_MS without a request and extends the cache, which holds file bytes starting
 * at offset cacheStart. A read beginning exactly at cacheStart is served from the cache first; any
 * other read, and every seek, restarts the cache.
 */
#include "framework/file/disk_file_thread.h"

#include <cstring>

#include "framework/file/disk_file.h"
#include "platform/os/event.h"
#include "platform/os/file.h"
#include "platform/os/thread.h"

void WaitForDiskFileThread(DiskFile* file) { OsWaitEvent(file->doneEvent, OS_WAIT_INFINITE); }

void HandOverDiskFileCommand(DiskFile* file, int command, int wait) {
    file->command = command;
    // Done is reset before the request is set, so a later wait cannot return on the previous
    // command's signal.
    OsResetEvent(file->doneEvent);
    OsSetEvent(file->requestEvent);
    if (wait) OsWaitEvent(file->doneEvent, OS_WAIT_INFINITE);
}

// Fills the free space behind the valid cached bytes in one read.
static void ReadAhead(DiskFile* file) {
    // Skipped before the file is open and when the cache is full.
    if (file->threadFile == nullptr || file->cacheFill >= DISK_FILE_CACHE_SIZE) return;
    int64_t target = static_cast<int64_t>(file->cacheStart) + file->cacheFill;
    if (OsSeekFile(file->threadFile, target, OS_SEEK_BEGIN) < 0) return;
    // Fills the tail in one read: cacheStart 1000 with cacheFill 0 asks 131072 bytes from offset
    // 1000; a short read near the end only leaves cacheFill smaller.
    int64_t got = OsReadFile(file->threadFile, file->cache + file->cacheFill, DISK_FILE_CACHE_SIZE - file->cacheFill);
    if (got > 0) file->cacheFill += static_cast<int>(got);
}

static void RestartCache(DiskFile* file, int start) {
    if (file->cache == nullptr) return;
    file->cacheStart = start;
    file->cacheFill = 0;
}

// Example: cacheFill 100 and readSize 300 copy 100 bytes, then the other 200 come from the disk at
// readPosition plus 100.
static void ExecuteRead(DiskFile* file) {
    unsigned char* destination = static_cast<unsigned char*>(file->readBuffer);
    file->readDelivered = 0;
    if (file->cache != nullptr && file->readPosition == file->cacheStart && file->cacheFill > 0) {
        int n = file->readSize < file->cacheFill ? file->readSize : file->cacheFill;
        std::memcpy(destination, file->cache, static_cast<size_t>(n));
        destination += n;
        file->readBuffer = destination;
        file->readPosition += n;
        file->cacheStart += n;
        file->readSize -= n;
        file->readDelivered = n;
        file->cacheFill -= n;
        // The leftover is shifted to the front so cache[0] stays the byte at cacheStart.
        if (file->cacheFill > 0) std::memmove(file->cache, file->cache + n, static_cast<size_t>(file->cacheFill));
    }
    if (file->readSize <= 0) return;
    int64_t got = -1;
    if (OsSeekFile(file->threadFile, file->readPosition, OS_SEEK_BEGIN) >= 0) {
        got = OsReadFile(file->threadFile, destination, file->readSize);
    }
    // readSize now holds the bytes that arrived, so the cache restarts right after them and a
    // sequential next read can hit it once read-ahead has run.
    file->readSize = got > 0 ? static_cast<int>(got) : 0;
    file->readDelivered += file->readSize;
    RestartCache(file, file->readPosition + file->readSize);
}

unsigned int DiskFileThread(void* argument) {
    DiskFile* file = static_cast<DiskFile*>(argument);
    file->threadId = OsCurrentThreadId();
    for (;;) {
        // Without a cache the wait is endless; a timeout only ever means read-ahead.
        int timeout = file->cache != nullptr ? int(DISK_FILE_READ_AHEAD_MS) : int(OS_WAIT_INFINITE);
        if (OsWaitEvent(file->requestEvent, timeout) == OS_WAIT_TIMEOUT) {
            ReadAhead(file);
            continue;
        }
        OsResetEvent(file->requestEvent);
        OsResetEvent(file->doneEvent);
        switch (file->command) {
        case IoOpen:
            // On failure the thread signals done and ends; the caller joins it before freeing the
            // events.
            file->threadFile = OsOpenFile(file->path, OS_FILE_READ, OS_SHARE_NONE, OS_OPEN_EXISTING);
            if (file->threadFile == nullptr) {
                file->openFailed = 1;
                OsSetEvent(file->doneEvent);
                return 1;
            }
            break;
        case IoRead:
            ExecuteRead(file);
            break;
        case IoSeek:
            // The result is ignored; ExecuteRead seeks again before each disk read.
            OsSeekFile(file->threadFile, file->seekTarget, OS_SEEK_BEGIN);
            RestartCache(file, file->seekTarget);
            break;
        case IoExit:
            if (file->threadFile != nullptr) {
                OsCloseFile(file->threadFile);
                file->threadFile = nullptr;
            }
            // Done is signalled last, after the handle is closed; the caller then joins the
            // thread.
            OsSetEvent(file->doneEvent);
            return 1;
        default:
            break;
        }
        OsSetEvent(file->doneEvent);
    }
}
