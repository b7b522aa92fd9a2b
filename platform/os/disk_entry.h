// Entries of the disk by UTF-8 path, for the tools that walk and write whole
// trees: what an entry is (without following a link, or following it),
// where a path really leads, the names a directory holds, and names that
// move or go. Failures set errno, so a tool says why in the system's words.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum {
    OS_ENTRY_FILE = 1,       // a regular file
    OS_ENTRY_DIRECTORY = 2,
    OS_ENTRY_LINK = 3,       // a symbolic link (a reparse point on Windows)
    OS_ENTRY_OTHER = 4,      // FIFO, socket, device
};

// Seconds and nanoseconds since 1970 (UTC).
struct OsEntryTime {
    int64_t seconds;
    int32_t nanoseconds;
};

struct OsEntryStatus {
    int kind;
    uint64_t size;
    OsEntryTime writeTime;
    OsEntryTime accessTime;
};

// With followLinks 0 a link is OS_ENTRY_LINK; with 1 it is what it leads to.
// 0, or -1 with errno set (ENOENT when nothing is there).
int OsEntryStatusOf(const char* path, int followLinks, OsEntryStatus* out);
// The absolute path with every link resolved and "/" between its names, or
// an empty string when it leads nowhere.
std::string OsRealPath(const char* path);
// The names a directory holds, "." and ".." left out, in no order. 0, or -1
// with errno set.
int OsListDirectory(const char* path, std::vector<std::string>* names);
// Gives the entry at from the name to, replacing a file there, and returns
// once the move is on the disk's books. 0, or -1 with errno set.
int OsRenameEntry(const char* from, const char* to);
// Removes a file (never a directory). 0, or -1 with errno set. Safe to call
// from an interrupt's stop function.
int OsRemoveEntry(const char* path);
// The path in the form the framework's own file calls (OsOpenFile) take:
// the same bytes on Linux, the system's code page on Windows. Empty when
// that code page cannot hold it.
std::string OsFrameworkPath(const char* path);
// A number no other running process has, for names of temporary files.
unsigned long OsProcessNumber(void);
