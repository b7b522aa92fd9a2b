// Directory search: the entries of one directory whose names match a pattern
// with wildcards, with their sizes and dates.
#pragma once

#include <cstdint>

enum { OS_DIRECTORY_NAME_SIZE = 260 };

struct OsDirectoryEntry {
    char name[OS_DIRECTORY_NAME_SIZE];
    int directory;
    uint64_t size;
    // Seconds since 1970 (UTC). Creation is the birth time where the file
    // system keeps one, else the time of the last status change.
    int64_t creationTime;
    int64_t lastWriteTime;
};

struct OsDirectorySearch;

// pattern: a directory path, "/", and a name pattern in which "*" matches
// any run of bytes and "?" any one byte; ASCII case is ignored and "*.*"
// matches every name, as the Windows search does. "." and ".." are listed.
// Null when the directory cannot be read or nothing matches; otherwise the
// first match is in out.
OsDirectorySearch* OsFindFirstFile(const char* pattern, OsDirectoryEntry* out);
// 0 with the next match in out, or -1 when no entry is left.
int OsFindNextFile(OsDirectorySearch* search, OsDirectoryEntry* out);
void OsFindClose(OsDirectorySearch* search);

// The wildcard rule above, for one name.
int OsMatchWildcard(const char* pattern, const char* name);
