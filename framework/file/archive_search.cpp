/*
 * Lists the entries of one archive directory that match a wildcard pattern, one at a time.
 * FindFirstInArchive splits the pattern path into a directory part and a name pattern, resolves
 * the directory from the root and allocates a search. The search holds the directory record and
 * the index of the next entry; FindNextInArchive resumes from that index and CloseArchiveSearch
 * frees it. Each match fills a FileInfo from the record's name, directory flag, size and two file
 * times.
 */
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/file/archive.h"
#include "framework/file/archive_name.h"
#include "framework/file/archive_tables.h"
#include "framework/core/timing.h"

namespace {

// Windows file times count 100 ns steps from 1601; Unix seconds from 1970.
const long long FILE_TIME_STEPS_PER_SECOND = 10000000;
const long long FILE_TIME_UNIX_EPOCH_SECONDS = 11644473600LL;

void FileTimeToDate(uint64_t fileTime, FileDate* date) {
    // A file time of 116444736000000000, for example, is 11644473600 seconds, which gives Unix
    // second 0.
    FileDateFromUnixSeconds(static_cast<long long>(fileTime / FILE_TIME_STEPS_PER_SECOND) - FILE_TIME_UNIX_EPOCH_SECONDS,
                            date);
}

// The root is the first directory record.
int IsRoot(const ArchiveSearch* search) { return search->directory == search->archive->directoryRecords; }

// Entries of a directory: "." first, ".." unless it is the root, then its
// records in stored order. The index counts them in that order.
int DotEntries(const ArchiveSearch* search) { return IsRoot(search) ? 1 : 2; }

void FillDotInfo(const char* name, FileInfo* info) {
    std::memset(info, 0, sizeof(*info));
    std::strcpy(info->name, name);
    info->directory = 1;
}

void FillRecordInfo(const Archive* archive, const unsigned char* record, FileInfo* info) {
    std::memset(info, 0, sizeof(*info));
    const char* name = ArchiveRecordDisplayName(archive, record);
    if (name != nullptr) {
        // The copy is capped one byte short and info was zeroed, so the name always ends in a
        // zero; a null display name leaves it empty.
        std::strncpy(info->name, name, sizeof(info->name) - 1);
    }
    info->directory = ArchiveRecordIsDirectory(record);
    info->sizeLow = ReadArchiveLe32(record + 36);
    FileTimeToDate(ReadArchiveLe64(record + 8), &info->creation);
    FileTimeToDate(ReadArchiveLe64(record + 24), &info->lastWrite);
}

// Finds the next matching entry from the search's index, fills info and
// moves the index past it. 0, or -1 when none is left.
int FindMatchingEntry(ArchiveSearch* search, FileInfo* info) {
    const Archive* archive = search->archive;
    int dots = DotEntries(search);
    const unsigned char* first = nullptr;
    int count = 0;
    // A directory whose entries cannot be read lists only its dot entries.
    if (ArchiveDirectoryEntries(archive, search->directory, &first, &count) != 0) count = 0;
    int recordSize = ArchiveFileRecordSize(archive);
    // Entries that do not match advance nextEntry here; a match advances it once more before
    // returning, so the next call resumes after it.
    for (; search->nextEntry < dots + count; search->nextEntry++) {
        int index = search->nextEntry;
        if (index < dots) {
            const char* name = index == 0 ? "." : "..";
            if (!MatchArchivePattern(search->pattern, name)) continue;
            if (info != nullptr) FillDotInfo(name, info);
        } else {
            const unsigned char* record = first + size_t(index - dots) * recordSize;
            ArchiveSearchName name;
            // Records with no search name are skipped. The pattern is matched against the
            // upper-cased search name, which is why FindFirstInArchive upper-cases the pattern.
            if (ArchiveRecordSearchName(archive, record, &name) != 0) continue;
            if (!MatchArchivePattern(search->pattern, reinterpret_cast<const char*>(name.name))) continue;
            if (info != nullptr) FillRecordInfo(archive, record, info);
        }
        search->nextEntry++;
        return 0;
    }
    return -1;
}

// The length of the directory part of a pattern path: up to and including its
// last "\", "/" or ":", with two-byte characters taken whole.
int DirectoryPartLength(const char* path) {
    // For "DATA\BGM\*.OGG" this gives 9, leaving "*.OGG" as the pattern; a path with no separator
    // gives 0.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    int split = 0;
    for (int i = 0; p[i] != 0;) {
        if (ArchiveCharBytes(p + i) == 2) {
            i += 2;
            continue;
        }
        if (p[i] == '\\' || p[i] == '/' || p[i] == ':') split = i + 1;
        i++;
    }
    return split;
}

}  // namespace

intptr_t FindFirstInArchive(Archive* archive, const char* patternPath, FileInfo* info) {
    int split = DirectoryPartLength(patternPath);
    // Refuses a name pattern or directory part that would not fit in the pattern buffer together
    // with its terminating zero.
    if (std::strlen(patternPath + split) >= ARCHIVE_SEARCH_PATTERN_SIZE || split >= ARCHIVE_SEARCH_PATTERN_SIZE) return -1;
    ArchiveSearch* search = static_cast<ArchiveSearch*>(TrackedAllocZeroed(sizeof(ArchiveSearch), "", 0));
    if (search == nullptr) return -1;
    search->archive = archive;
    std::strcpy(search->pattern, patternPath + split);
    UpperCaseArchiveText(search->pattern);

    search->directory = archive->directoryRecords;
    if (split > 0) {
        char directory[ARCHIVE_SEARCH_PATTERN_SIZE];
        std::memcpy(directory, patternPath, size_t(split));
        directory[split] = 0;
        UpperCaseArchiveText(directory);
        // WalkArchivePath moves the archive's current directory, so the walk starts at the root
        // and the caller's current directory is restored whether or not the walk succeeds.
        const unsigned char* saved = archive->currentDirectory;
        archive->currentDirectory = archive->directoryRecords;
        int walked = WalkArchivePath(archive, directory, nullptr);
        search->directory = archive->currentDirectory;
        archive->currentDirectory = saved;
        if (walked != 0) {
            TrackedFree(search);
            return -1;
        }
    }
    search->nextEntry = 0;
    // A search that matches nothing is freed and reported as -1, so a returned handle always has
    // one entry filled.
    if (FindMatchingEntry(search, info) != 0) {
        TrackedFree(search);
        return -1;
    }
    return reinterpret_cast<intptr_t>(search);
}

int FindNextInArchive(intptr_t search, FileInfo* info) {
    // 0 and -1 count as no search, so a failed FindFirstInArchive result may be passed here and to
    // close.
    if (search == 0 || search == -1) return -1;
    return FindMatchingEntry(reinterpret_cast<ArchiveSearch*>(search), info);
}

int CloseArchiveSearch(intptr_t search) {
    if (search != 0 && search != -1) TrackedFree(reinterpret_cast<void*>(search));
    return 0;
}
