// A stat record as an OsEntryStatus, for the pieces that ask by path and by
// open file.
#pragma once

#include <sys/stat.h>

#include "platform/os/disk_entry.h"

inline OsEntryStatus EntryStatusFromStat(const struct stat& info) {
    OsEntryStatus out{};
    out.kind = S_ISREG(info.st_mode)   ? OS_ENTRY_FILE
               : S_ISDIR(info.st_mode) ? OS_ENTRY_DIRECTORY
               : S_ISLNK(info.st_mode) ? OS_ENTRY_LINK
                                       : OS_ENTRY_OTHER;
    out.size = static_cast<uint64_t>(info.st_size);
    out.writeTime = {info.st_mtim.tv_sec, static_cast<int32_t>(info.st_mtim.tv_nsec)};
    out.accessTime = {info.st_atim.tv_sec, static_cast<int32_t>(info.st_atim.tv_nsec)};
    return out;
}
