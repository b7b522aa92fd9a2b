/*
 * Opens, reads, seeks and closes disk files in one of two modes chosen at open. In synchronous
 * mode the record keeps an OS handle and every call goes straight to the system. In threaded mode
 * (cache or no-wait asked) a dedicated I/O thread opens its own handle, and each operation first
 * waits for the done event, writes the command fields and hands the command over; only no-wait
 * reads return before it completes. position, size and eof live on the caller's side in both
 * modes, so Tell and Eof never involve the thread, and size is fixed at open.
 */
#include "framework/file/disk_file.h"

#include <climits>
#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/disk_file_thread.h"
#include "framework/file/full_path.h"
#include "platform/os/event.h"
#include "platform/os/file.h"
#include "platform/os/thread.h"

// Opens path for reading with read sharing. Files of 2 GiB or more do not fit
// the 32-bit positions and are refused like a missing file.
static OsFile* OpenShared(const char* path, int* size) {
    OsFile* os = OsOpenFile(path, OS_FILE_READ, OS_SHARE_READ, OS_OPEN_EXISTING);
    if (os == nullptr) return nullptr;
    int64_t bytes = OsFileSize(os);
    // A negative size is a failed query; the handle is closed here so a refused file holds
    // nothing.
    if (bytes < 0 || bytes > INT_MAX) {
        OsCloseFile(os);
        return nullptr;
    }
    *size = static_cast<int>(bytes);
    return os;
}

// Each part is freed only if it was made and then nulled, so this works on a partly built record;
// the thread itself is left to the caller to join.
static void FreeThreadParts(DiskFile* file) {
    if (file->cache != nullptr) TrackedFree(file->cache);
    if (file->requestEvent != nullptr) OsCloseEvent(file->requestEvent);
    if (file->doneEvent != nullptr) OsCloseEvent(file->doneEvent);
    file->cache = nullptr;
    file->requestEvent = nullptr;
    file->doneEvent = nullptr;
}

static DiskFile* OpenThreaded(DiskFile* file) {
    int size = 0;
    // The probe learns the size and fails early on the caller's thread; it is closed before the
    // thread reopens the path with no sharing, which it could otherwise block.
    OsFile* probe = OpenShared(file->path, &size);
    if (probe == nullptr) {
        TrackedFree(file);
        return nullptr;
    }
    OsCloseFile(probe);
    file->size = size;

    if (file->useCache) {
        file->cache = static_cast<unsigned char*>(TrackedAlloc(DISK_FILE_CACHE_SIZE, "", 0));
        if (file->cache == nullptr) {
            WriteLog("ファイル読み込みキャッシュ用メモリの確保に失敗しました\n");
            TrackedFree(file);
            return nullptr;
        }
    }
    // requestEvent starts unsignalled so the thread waits; doneEvent starts signalled so the first
    // WaitForDiskFileThread returns at once.
    file->requestEvent = OsCreateEvent(0);
    file->doneEvent = OsCreateEvent(1);
    // When either event is missing the thread is never made and file->thread stays null from the
    // zeroed allocation, which the next check catches.
    if (file->requestEvent != nullptr && file->doneEvent != nullptr) {
        file->thread = OsCreateThread(DiskFileThread, file);
    }
    if (file->thread == nullptr) {
        FreeThreadParts(file);
        WriteLog("ファイルアクセス専用スレッドの作成に失敗しました\n");
        TrackedFree(file);
        return nullptr;
    }

    WaitForDiskFileThread(file);
    // IoOpen is waited for, so openFailed is final when read here.
    HandOverDiskFileCommand(file, IoOpen, 1);
    if (file->openFailed) {
        // The thread may still be inside its last OsSetEvent: the events go
        // only after it has ended.
        OsJoinThread(file->thread);
        FreeThreadParts(file);
        WriteLog("ファイルのオープンに失敗しました\n");
        TrackedFree(file);
        return nullptr;
    }
    file->position = 0;
    file->eof = 0;
    return file;
}

DiskFile* DiskFileOpen(const char* path, int useCache, int reserved, int noWait) {
    (void)reserved;
    if (path == nullptr) return nullptr;
    DiskFile* file = static_cast<DiskFile*>(TrackedAllocZeroed(sizeof(DiskFile), "", 0));
    if (file == nullptr) return nullptr;
    file->useCache = useCache ? 1 : 0;
    file->noWait = noWait ? 1 : 0;
    // Either flag makes the file threaded; noWait alone gives a thread with no cache, which waits
    // without timeout.
    file->threaded = (useCache || noWait) ? 1 : 0;
    // The path is kept for the thread; one that does not fit is not opened.
    if (ToOsPath(path, file->path, DISK_FILE_PATH_SIZE) != 0) {
        TrackedFree(file);
        return nullptr;
    }
    if (file->threaded) return OpenThreaded(file);

    file->osHandle = OpenShared(file->path, &file->size);
    if (file->osHandle == nullptr) {
        TrackedFree(file);
        return nullptr;
    }
    file->position = 0;
    file->eof = 0;
    return file;
}

int DiskFileClose(DiskFile* file) {
    if (file == nullptr) return -1;
    if (!file->threaded) {
        OsCloseFile(file->osHandle);
        TrackedFree(file);
        return 0;
    }
    // A pending no-wait read must finish before IoExit overwrites the command field.
    WaitForDiskFileThread(file);
    HandOverDiskFileCommand(file, IoExit, 1);
    // The record is freed only after the thread has ended.
    OsJoinThread(file->thread);
    file->thread = nullptr;
    FreeThreadParts(file);
    TrackedFree(file);
    return 0;
}

int DiskFileTell(DiskFile* file) { return file == nullptr ? -1 : file->position; }

int DiskFileSeek(DiskFile* file, int offset, int origin) {
    if (file == nullptr) return -1;
    // Computed in 64 bits so position plus offset cannot wrap: position 2000000000 with offset
    // 500000000 gives 2500000000, above INT_MAX, so -1. Any origin other than the two named counts
    // from the start, and a target past size is accepted; the next read then reports end of file.
    int64_t target = offset;
    if (origin == SEEK_FROM_POSITION) target = static_cast<int64_t>(file->position) + offset;
    else if (origin == SEEK_FROM_END) target = static_cast<int64_t>(file->size) + offset;
    if (target < 0 || target > INT_MAX) return -1;

    if (file->threaded) {
        WaitForDiskFileThread(file);
        file->seekTarget = static_cast<int>(target);
        // Not waited for; any later command first waits for done, which orders it.
        HandOverDiskFileCommand(file, IoSeek, 0);
    } else if (OsSeekFile(file->osHandle, target, OS_SEEK_BEGIN) < 0) {
        return -1;
    }
    file->position = static_cast<int>(target);
    file->eof = 0;
    return 0;
}

int DiskFileRead(void* buffer, int elementSize, int count, DiskFile* file) {
    if (file == nullptr || buffer == nullptr || elementSize <= 0 || count < 0) return 0;
    if (file->position >= file->size) {
        file->eof = 1;
        return 0;
    }
    // Clamped to whole elements left: size 10, position 4, elementSize 4, count 3 asks 12 of 6
    // left, so n is 1 and bytes 4. eof is set only when not one element fits.
    int64_t left = static_cast<int64_t>(file->size) - file->position;
    int64_t n = count;
    if (static_cast<int64_t>(elementSize) * count > left) n = left / elementSize;
    if (n == 0) {
        file->eof = 1;
        return 0;
    }
    int bytes = static_cast<int>(n * elementSize);

    int result = static_cast<int>(n);
    if (file->threaded) {
        WaitForDiskFileThread(file);
        file->readBuffer = buffer;
        file->readPosition = file->position;
        file->readSize = bytes;
        // A no-wait read returns n at once and the thread fills buffer later, so buffer must stay
        // valid until the file is idle.
        HandOverDiskFileCommand(file, IoRead, !file->noWait);
        // A waiting read counts what arrived; a file that shrank delivers less.
        if (!file->noWait) result = file->readDelivered / elementSize;
    } else {
        int64_t got = OsReadFile(file->osHandle, buffer, bytes);
        // readDelivered is kept here too so DiskFileLastReadBytes answers in both modes.
        file->readDelivered = got > 0 ? static_cast<int>(got) : 0;
        if (got < 0) return 0;
        result = static_cast<int>(got / elementSize);
    }
    // Advanced by the bytes asked for, matching the thread, which restarts its cache at the
    // position after the read.
    file->position += bytes;
    return result;
}

int DiskFileEof(DiskFile* file) {
    if (file == nullptr) return -1;
    return file->eof ? -1 : 0;
}

int DiskFileLastReadBytes(DiskFile* file) { return file == nullptr ? 0 : file->readDelivered; }

int DiskFileIdle(DiskFile* file) {
    if (file == nullptr) return 1;
    if (!file->threaded) return 1;
    // A zero-timeout poll of the done event.
    return OsWaitEvent(file->doneEvent, 0) == OS_WAIT_SIGNALLED ? 1 : 0;
}
