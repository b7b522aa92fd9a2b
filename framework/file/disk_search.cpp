// Directory search and the working directory of the disk.
#include <cstring>

#include "framework/file/disk_file.h"
#include "framework/file/full_path.h"
#include "platform/os/directory.h"
#include "platform/os/file.h"
#include "framework/core/timing.h"

enum { SEARCH_PATTERN_SIZE = 260 };

// The 64-bit size is split into halves: 5 GiB, 0x140000000, gives sizeHigh 1 and sizeLow
// 0x40000000. A null info skips filling, so a search can run without collecting entries.
static void FillInfo(const OsDirectoryEntry* entry, FileInfo* info) {
    if (info == nullptr) return;
    std::memset(info, 0, sizeof *info);
    std::memcpy(info->name, entry->name, sizeof info->name);
    info->name[sizeof info->name - 1] = '\0';
    info->directory = entry->directory ? 1 : 0;
    info->sizeLow = static_cast<uint32_t>(entry->size);
    info->sizeHigh = static_cast<uint32_t>(entry->size >> 32);
    FileDateFromUnixSeconds(entry->creationTime, &info->creation);
    FileDateFromUnixSeconds(entry->lastWriteTime, &info->lastWrite);
}

intptr_t DiskFindFirst(const char* pattern, FileInfo* info) {
    if (pattern == nullptr) return -1;
    char osPattern[SEARCH_PATTERN_SIZE];
    if (ToOsPath(pattern, osPattern, SEARCH_PATTERN_SIZE) != 0) return -1;
    OsDirectoryEntry entry;
    OsDirectorySearch* search = OsFindFirstFile(osPattern, &entry);
    if (search == nullptr) return -1;
    FillInfo(&entry, info);
    // The handle is the search pointer itself; 0 and -1 are refused by the next and close calls.
    return reinterpret_cast<intptr_t>(search);
}

int DiskFindNext(intptr_t search, FileInfo* info) {
    if (search == -1 || search == 0) return -1;
    OsDirectoryEntry entry;
    if (OsFindNextFile(reinterpret_cast<OsDirectorySearch*>(search), &entry) != 0) return -1;
    FillInfo(&entry, info);
    return 0;
}

int DiskFindClose(intptr_t search) {
    if (search == -1 || search == 0) return -1;
    OsFindClose(reinterpret_cast<OsDirectorySearch*>(search));
    return 0;
}

int DiskSetCurrentDir(const char* path) {
    if (path == nullptr) return 0;
    char osPath[DIRECTORY_PATH_SIZE];
    if (ToOsPath(path, osPath, DIRECTORY_PATH_SIZE) != 0) return 0;
    // The system call reports 0 on success, turned into this function's non-zero success.
    return OsSetCurrentDirectory(osPath) == 0 ? 1 : 0;
}

int DiskGetCurrentDir(char* buffer) {
    if (buffer == nullptr) return 0;
    if (OsGetCurrentDirectory(buffer, DIRECTORY_PATH_SIZE) != 0) return 0;
    // The length is measured after the call, so a failed call returns 0 without touching buffer's
    // length.
    return static_cast<int>(std::strlen(buffer));
}
