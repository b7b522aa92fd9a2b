#include "platform/os/directory.h"

#include <windows.h>
#include <cstdlib>
#include <cstring>

enum { PATTERN_SIZE = 4096 };

// The system lists every entry of the directory and OsMatchWildcard picks
// the matches, so that a pattern means the same on both systems (the
// system's own matching would also try each name's short 8.3 form).
struct OsDirectorySearch {
    HANDLE find;
    char pattern[OS_DIRECTORY_NAME_SIZE];
};

// FILETIME counts 100-nanosecond steps from 1601; 1970 is this many seconds later.
enum : long long { UNIX_EPOCH_IN_FILETIME_SECONDS = 11644473600LL };

static int64_t UnixSeconds(const FILETIME& time) {
    unsigned long long ticks = (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    return static_cast<int64_t>(ticks / 10000000ULL) - UNIX_EPOCH_IN_FILETIME_SECONDS;
}

static int FillEntry(const WIN32_FIND_DATAA& found, OsDirectoryEntry* out) {
    size_t length = std::strlen(found.cFileName);
    if (length >= OS_DIRECTORY_NAME_SIZE) return -1;
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->name, found.cFileName, length + 1);
    out->directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
    out->size = out->directory ? 0 : (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    out->creationTime = UnixSeconds(found.ftCreationTime);
    out->lastWriteTime = UnixSeconds(found.ftLastWriteTime);
    return 0;
}

// found holds an entry not yet looked at; moves on until one matches.
static int NextMatch(OsDirectorySearch* search, WIN32_FIND_DATAA* found, OsDirectoryEntry* out) {
    for (;;) {
        if (OsMatchWildcard(search->pattern, found->cFileName) && FillEntry(*found, out) == 0) return 0;
        if (!FindNextFileA(search->find, found)) return -1;
    }
}

OsDirectorySearch* OsFindFirstFile(const char* pattern, OsDirectoryEntry* out) {
    if (pattern == nullptr || out == nullptr) return nullptr;
    size_t length = std::strlen(pattern);
    if (length + 2 >= PATTERN_SIZE) return nullptr;
    char path[PATTERN_SIZE];
    std::memcpy(path, pattern, length + 1);
    char* slash = std::strrchr(path, '/');
    char* backslash = std::strrchr(path, '\\');
    if (backslash != nullptr && (slash == nullptr || backslash > slash)) slash = backslash;
    const char* namePattern = slash != nullptr ? slash + 1 : path;
    size_t patternLength = std::strlen(namePattern);
    if (patternLength == 0 || patternLength >= OS_DIRECTORY_NAME_SIZE) return nullptr;

    OsDirectorySearch* search = static_cast<OsDirectorySearch*>(std::calloc(1, sizeof(OsDirectorySearch)));
    if (search == nullptr) return nullptr;
    std::memcpy(search->pattern, namePattern, patternLength + 1);
    // The directory's every entry: its path with "*" in place of the pattern.
    std::memcpy(const_cast<char*>(namePattern), "*", 2);
    WIN32_FIND_DATAA found;
    search->find = FindFirstFileA(path, &found);
    if (search->find == INVALID_HANDLE_VALUE || NextMatch(search, &found, out) != 0) {
        OsFindClose(search);
        return nullptr;
    }
    return search;
}

int OsFindNextFile(OsDirectorySearch* search, OsDirectoryEntry* out) {
    if (search == nullptr || out == nullptr) return -1;
    WIN32_FIND_DATAA found;
    if (!FindNextFileA(search->find, &found)) return -1;
    return NextMatch(search, &found, out);
}

void OsFindClose(OsDirectorySearch* search) {
    if (search == nullptr) return;
    if (search->find != INVALID_HANDLE_VALUE && search->find != nullptr) FindClose(search->find);
    std::free(search);
}
