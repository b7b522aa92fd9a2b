/*
 * Byte-path file access over the system's ANSI calls, with each OsFile pointer being the raw
 * handle. Callers open with OsOpenFile, pass the pointer to the read, write, seek and size calls,
 * and end with OsCloseFile. Reads and writes loop in bounded chunks and report partial progress
 * before failure. A share-checking probe, deletion and the process's current directory sit
 * alongside.
 */
#include "platform/os/file.h"

#include <windows.h>

// The handle is the OsFile itself; the system keeps the sharing rules.
static HANDLE HandleOf(OsFile* file) { return reinterpret_cast<HANDLE>(file); }

OsFile* OsOpenFile(const char* path, int access, int share, int disposition) {
    if (path == nullptr) return nullptr;
    DWORD desired = 0;
    if (access & OS_FILE_READ) desired |= GENERIC_READ;
    if (access & OS_FILE_WRITE) desired |= GENERIC_WRITE;
    // Only OS_SHARE_READ lets others read meanwhile; any other value opens the file exclusively.
    DWORD shareMode = share == OS_SHARE_READ ? FILE_SHARE_READ : 0;
    // An unknown disposition falls back to opening an existing file only.
    DWORD creation = OPEN_EXISTING;
    switch (disposition) {
    case OS_CREATE_NEW: creation = CREATE_NEW; break;
    case OS_CREATE_ALWAYS: creation = CREATE_ALWAYS; break;
    case OS_OPEN_ALWAYS: creation = OPEN_ALWAYS; break;
    default: break;
    }
    HANDLE handle = CreateFileA(path, desired, shareMode, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Failure comes back as a null pointer rather than INVALID_HANDLE_VALUE.
    return handle == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<OsFile*>(handle);
}

void OsCloseFile(OsFile* file) {
    if (file != nullptr) CloseHandle(HandleOf(file));
}

int OsFileHeldElsewhere(const char* path) {
    if (path == nullptr) return 0;
    // A handle that shares reading and writing is refused only by another
    // handle that shares less: a program holding the file.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return 0;
    }
    // A missing file or any other failure reports 0; only a sharing violation counts as held.
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// ReadFile and WriteFile move at most 4 GiB - 1 at once.
enum : int64_t { MOST_AT_ONCE = 1 << 30 };

int64_t OsReadFile(OsFile* file, void* buffer, int64_t size) {
    int64_t total = 0;
    char* out = static_cast<char*>(buffer);
    while (total < size) {
        // Each call asks for at most MOST_AT_ONCE bytes, so a 3 GiB read becomes three 1 GiB
        // calls.
        DWORD want = static_cast<DWORD>(size - total < MOST_AT_ONCE ? size - total : MOST_AT_ONCE);
        DWORD got = 0;
        // Once some bytes have arrived, an error returns the count so far; -1 only when nothing
        // was read.
        if (!ReadFile(HandleOf(file), out + total, want, &got, nullptr)) return total > 0 ? total : -1;
        // Zero bytes with success means end of file, so the total may fall short of size.
        if (got == 0) break;
        total += got;
    }
    return total;
}

int64_t OsWriteFile(OsFile* file, const void* buffer, int64_t size) {
    int64_t total = 0;
    const char* in = static_cast<const char*>(buffer);
    while (total < size) {
        DWORD want = static_cast<DWORD>(size - total < MOST_AT_ONCE ? size - total : MOST_AT_ONCE);
        DWORD put = 0;
        // A write that moves no bytes is treated as failure, which keeps the loop from spinning.
        if (!WriteFile(HandleOf(file), in + total, want, &put, nullptr) || put == 0) return total > 0 ? total : -1;
        total += put;
    }
    return total;
}

int64_t OsSeekFile(OsFile* file, int64_t offset, int origin) {
    DWORD method = origin == OS_SEEK_CURRENT ? FILE_CURRENT : origin == OS_SEEK_END ? FILE_END : FILE_BEGIN;
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    // On success the result is the new absolute position from the file's start.
    if (!SetFilePointerEx(HandleOf(file), distance, &position, method)) return -1;
    return position.QuadPart;
}

int64_t OsFileSize(OsFile* file) {
    LARGE_INTEGER size;
    return GetFileSizeEx(HandleOf(file), &size) ? size.QuadPart : -1;
}

int OsDeleteFile(const char* path) { return DeleteFileA(path) ? 0 : -1; }

int OsGetCurrentDirectory(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return -1;
    DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(size), buffer);
    // Too small a buffer makes the call return the length it needs, which is at least size; the
    // buffer is then emptied so no partial path is left.
    if (length == 0 || length >= static_cast<DWORD>(size)) {
        buffer[0] = '\0';
        return -1;
    }
    return 0;
}

int OsSetCurrentDirectory(const char* path) { return SetCurrentDirectoryA(path) ? 0 : -1; }
