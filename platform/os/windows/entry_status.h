// What the system tells of an entry (attributes, size, times) as an
// OsEntryStatus, for the pieces that ask by path and by open handle.
#pragma once

#include <windows.h>

#include "platform/os/disk_entry.h"

// FILETIME counts 100-nanosecond steps from 1601; 1970 is this many steps later.
inline OsEntryTime EntryTimeFromFileTime(const FILETIME& time) {
    const int64_t UNIX_EPOCH_TICKS = 116444736000000000LL;
    int64_t ticks = static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime) -
                    UNIX_EPOCH_TICKS;
    int64_t seconds = ticks / 10000000;
    int64_t rest = ticks % 10000000;
    if (rest < 0) {
        seconds--;
        rest += 10000000;
    }
    return OsEntryTime{seconds, static_cast<int32_t>(rest * 100)};
}

// A reparse point counts as a link only for the kinds that lead elsewhere
// (symbolic links and junctions); tag is the reparse tag, 0 when unknown.
inline int EntryKindFromAttributes(DWORD attributes, DWORD tag) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (tag == 0 || tag == IO_REPARSE_TAG_SYMLINK || tag == IO_REPARSE_TAG_MOUNT_POINT))
        return OS_ENTRY_LINK;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OS_ENTRY_DIRECTORY;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return OS_ENTRY_OTHER;
    return OS_ENTRY_FILE;
}

// The status of an open handle; kind from its attributes and its type (a
// pipe or a console is no file).
inline int EntryStatusFromHandle(HANDLE handle, OsEntryStatus* out) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        if (GetFileType(handle) == FILE_TYPE_DISK) return -1;
        *out = OsEntryStatus{};
        out->kind = OS_ENTRY_OTHER;
        return 0;
    }
    *out = OsEntryStatus{};
    out->kind = EntryKindFromAttributes(info.dwFileAttributes, 0);
    if (out->kind == OS_ENTRY_FILE && GetFileType(handle) != FILE_TYPE_DISK) out->kind = OS_ENTRY_OTHER;
    out->size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    out->writeTime = EntryTimeFromFileTime(info.ftLastWriteTime);
    out->accessTime = EntryTimeFromFileTime(info.ftLastAccessTime);
    return 0;
}
