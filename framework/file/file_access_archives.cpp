// The open archives: which archive stands for a directory of a path, and
// their reference counts.
//
// One rule decides which archive holds a path, whatever was opened before:
// the candidates are the directory levels of the full path from the top, each
// as "D.ZVA" then "D.zva" with D spelt as the path spells it (the file system
// is case-sensitive), and the first that opens holds the path. The open
// archives and the archive found last are matched byte for byte against those
// names, so they only shorten the search and never change its answer.
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/file/file_access_state.h"

enum { CANDIDATE_SIZE = FULL_PATH_SIZE + 8 };

// An archive for directory D is "D.ZVA", or else "D.zva".
static const char* const kArchiveExtensions[] = {".ZVA", ".zva"};

static void CopyPath(char* out, const char* text) {
    if (out == nullptr) return;
    size_t length = std::strlen(text);
    if (length >= FULL_PATH_SIZE) length = FULL_PATH_SIZE - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

int AcquireArchive(const char* path, int hint) {
    if (path == nullptr || std::strlen(path) >= FULL_PATH_SIZE) return -1;
    if (hint >= 0 && hint < OPEN_ARCHIVE_LIMIT && g_FileAccess.archives[hint] != nullptr &&
        std::strcmp(g_FileAccess.archives[hint]->path, path) == 0) {
        g_FileAccess.archives[hint]->references++;
        return hint;
    }
    int empty = -1;
    for (int i = 0; i < OPEN_ARCHIVE_LIMIT; ++i) {
        OpenArchiveRecord* record = g_FileAccess.archives[i];
        if (record == nullptr) {
            if (empty < 0) empty = i;
            continue;
        }
        if (std::strcmp(record->path, path) == 0) {
            record->references++;
            return i;
        }
    }
    if (g_FileAccess.archiveCount >= OPEN_ARCHIVE_LIMIT) {
        CloseUnusedArchives();
        if (g_FileAccess.archiveCount >= OPEN_ARCHIVE_LIMIT) return -1;
    }
    if (empty < 0 || g_FileAccess.archives[empty] != nullptr) {
        empty = -1;
        for (int i = 0; i < OPEN_ARCHIVE_LIMIT && empty < 0; ++i) {
            if (g_FileAccess.archives[i] == nullptr) empty = i;
        }
        if (empty < 0) return -1;
    }
    // The record holds the archive, so it is made first and given back when
    // the archive does not open (the normal case: no such archive).
    OpenArchiveRecord* record =
        static_cast<OpenArchiveRecord*>(TrackedAllocZeroed(sizeof(OpenArchiveRecord), "", 0));
    if (record == nullptr) return -1;
    if (OpenArchiveFile(&record->archive, path, nullptr) != 0) {
        TrackedFree(record);
        return -1;
    }
    record->references = 1;
    CopyPath(record->path, path);
    g_FileAccess.archives[empty] = record;
    g_FileAccess.archiveCount++;
    return empty;
}

int ReleaseArchive(int index) {
    if (index < 0 || index >= OPEN_ARCHIVE_LIMIT) return -1;
    OpenArchiveRecord* record = g_FileAccess.archives[index];
    if (record == nullptr || record->references <= 0) return -1;
    record->references--;
    return 0;
}

void CloseUnusedArchives(void) {
    for (int i = 0; i < OPEN_ARCHIVE_LIMIT; ++i) {
        OpenArchiveRecord* record = g_FileAccess.archives[i];
        if (record == nullptr || record->references > 0) continue;
        CloseArchive(&record->archive);
        TrackedFree(record);
        g_FileAccess.archives[i] = nullptr;
        g_FileAccess.archiveCount--;
    }
}

// Tries the archive names of the directory prefix (length bytes of full).
static int AcquireCandidate(const char* full, int length, char* candidate) {
    for (const char* extension : kArchiveExtensions) {
        if (length + static_cast<int>(std::strlen(extension)) >= FULL_PATH_SIZE) return -1;
        std::memcpy(candidate, full, static_cast<size_t>(length));
        std::strcpy(candidate + length, extension);
        int index = AcquireArchive(candidate, -1);
        if (index >= 0) return index;
    }
    return -1;
}

int ResolveArchivePath(const char* path, int* archiveIndex, char* archivePath, char* innerPath) {
    char full[FULL_PATH_SIZE];
    if (MakeFullPath(path, full) != 0) return -1;

    int directoryLength = g_FileAccess.lastArchiveDirectoryLength;
    int index = -1;
    if (directoryLength > 0 && static_cast<int>(std::strlen(full)) > directoryLength &&
        std::strncmp(full, g_FileAccess.lastArchivePath, static_cast<size_t>(directoryLength)) == 0 &&
        IsPathSeparator(full[directoryLength])) {
        index = AcquireArchive(g_FileAccess.lastArchivePath, g_FileAccess.lastArchiveIndex);
        // Gone or unreadable since: the walk decides, as it would in a
        // process that never saw it.
        if (index < 0) g_FileAccess.lastArchiveDirectoryLength = 0;
    }
    if (index < 0) {
        // From the top directory down; the file name itself is never a candidate.
        char candidate[CANDIDATE_SIZE];
        int cursor = 1;  // past the root's "/"
        for (;;) {
            int end = cursor;
            while (full[end] != '\0' && full[end] != '/') end += PathCharLength(full + end);
            if (end == cursor || full[end] == '\0') return -1;
            index = AcquireCandidate(full, end, candidate);
            if (index >= 0) {
                CopyPath(g_FileAccess.lastArchivePath, candidate);
                g_FileAccess.lastArchiveDirectoryLength = end;
                g_FileAccess.lastArchiveIndex = index;
                directoryLength = end;
                break;
            }
            cursor = end + 1;
        }
    }
    if (archiveIndex != nullptr) *archiveIndex = index;
    CopyPath(archivePath, g_FileAccess.archives[index]->path);
    CopyPath(innerPath, full + directoryLength + 1);
    return 0;
}
