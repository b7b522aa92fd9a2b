/*
 * Implements a Windows-style file search over readdir. OsFindFirstFile splits the pattern at its
 * last slash, opens the directory part and keeps the name part. Each NextMatch call reads entries
 * until OsMatchWildcard accepts one that FillEntry can record. The search object owns the open DIR
 * until OsFindClose frees both.
 */
#include "platform/os/directory.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

enum { PATTERN_SIZE = 4096 };

struct OsDirectorySearch {
    DIR* directory;
    char pattern[OS_DIRECTORY_NAME_SIZE];
};

static int FillEntry(DIR* directory, const char* name, OsDirectoryEntry* out) {
    size_t length = std::strlen(name);
    // A name too long for the entry's fixed buffer is skipped rather than cut; NextMatch then
    // reads on.
    if (length >= OS_DIRECTORY_NAME_SIZE) return -1;
    std::memset(out, 0, sizeof *out);
    std::memcpy(out->name, name, length + 1);
    struct statx info;
    // statx is asked relative to the open directory, so the name is resolved where it was read,
    // and the birth time can be requested.
    if (statx(dirfd(directory), name, 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        // A dangling link or an entry removed meanwhile: keep it, without facts.
        return 0;
    }
    out->directory = S_ISDIR(info.stx_mode) ? 1 : 0;
    // Directories always report size 0.
    out->size = out->directory ? 0 : info.stx_size;
    out->creationTime = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
    out->lastWriteTime = info.stx_mtime.tv_sec;
    return 0;
}

static int NextMatch(OsDirectorySearch* search, OsDirectoryEntry* out) {
    for (;;) {
        dirent* entry = readdir(search->directory);
        if (entry == nullptr) return -1;
        if (!OsMatchWildcard(search->pattern, entry->d_name)) continue;
        if (FillEntry(search->directory, entry->d_name, out) == 0) return 0;
    }
}

OsDirectorySearch* OsFindFirstFile(const char* pattern, OsDirectoryEntry* out) {
    if (pattern == nullptr || out == nullptr) return nullptr;
    size_t length = std::strlen(pattern);
    if (length >= PATTERN_SIZE) return nullptr;
    char path[PATTERN_SIZE];
    std::memcpy(path, pattern, length + 1);
    char* slash = std::strrchr(path, '/');
    const char* namePattern = path;
    const char* directoryPath = ".";
    if (slash != nullptr) {
        *slash = '\0';
        namePattern = slash + 1;
        directoryPath = slash == path ? "/" : path;
    }
    size_t patternLength = std::strlen(namePattern);
    // An empty name part, as in a pattern ending in a slash, finds nothing.
    if (patternLength == 0 || patternLength >= OS_DIRECTORY_NAME_SIZE) return nullptr;

    OsDirectorySearch* search = static_cast<OsDirectorySearch*>(std::calloc(1, sizeof(OsDirectorySearch)));
    if (search == nullptr) return nullptr;
    std::memcpy(search->pattern, namePattern, patternLength + 1);
    search->directory = opendir(directoryPath);
    // A first match is required: a directory with none closes the search and returns null.
    if (search->directory == nullptr || NextMatch(search, out) != 0) {
        OsFindClose(search);
        return nullptr;
    }
    return search;
}

int OsFindNextFile(OsDirectorySearch* search, OsDirectoryEntry* out) {
    if (search == nullptr || out == nullptr) return -1;
    return NextMatch(search, out);
}

void OsFindClose(OsDirectorySearch* search) {
    if (search == nullptr) return;
    if (search->directory != nullptr) closedir(search->directory);
    std::free(search);
}
