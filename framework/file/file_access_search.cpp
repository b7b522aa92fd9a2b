// Directory search through archives or the disk, and the working directory.
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/file/file_access_state.h"
#include "platform/os/file.h"

intptr_t ArchiveAwareFindFirst(const char* pattern, FileInfo* info) {
    // A null pattern, or one that could not fit in a full path, fails with -1 before anything is
    // allocated.
    if (pattern == nullptr || std::strlen(pattern) >= FULL_PATH_SIZE) return -1;
    FileSearchRecord* record = static_cast<FileSearchRecord*>(TrackedAllocZeroed(sizeof(FileSearchRecord), "", 0));
    if (record == nullptr) return -1;
    int archiveIndex = -1;
    char innerPattern[FULL_PATH_SIZE];
    // A result of 0 means an archive stands for a directory of the pattern. That call counts one
    // reference on the archive and puts the pattern inside it in innerPattern. Any other result
    // searches the disk with the pattern as given.
    if (ResolveArchivePath(pattern, &archiveIndex, nullptr, innerPattern) != 0) {
        record->inArchive = 0;
        record->search = DiskFindFirst(pattern, info);
    } else {
        record->inArchive = 1;
        record->archiveIndex = archiveIndex;
        record->search = FindFirstInArchive(&g_FileAccess.archives[archiveIndex]->archive, innerPattern, info);
    }
    // A failed search gives back the archive reference and frees the record, so nothing outlives
    // the -1.
    if (record->search == -1) {
        if (record->inArchive) ReleaseArchive(archiveIndex);
        TrackedFree(record);
        return -1;
    }
    // The handle is the record's address. FindNext and FindClose turn it back, and only FindClose
    // frees the record and releases the archive reference.
    return reinterpret_cast<intptr_t>(record);
}

int ArchiveAwareFindNext(intptr_t search, FileInfo* info) {
    // 0 and -1 are never record addresses, so both are refused without being touched.
    if (search == -1 || search == 0) return -1;
    FileSearchRecord* record = reinterpret_cast<FileSearchRecord*>(search);
    if (record->inArchive) return FindNextInArchive(record->search, info);
    return DiskFindNext(record->search, info);
}

int ArchiveAwareFindClose(intptr_t search) {
    if (search == -1 || search == 0) return -1;
    FileSearchRecord* record = reinterpret_cast<FileSearchRecord*>(search);
    if (record->inArchive) {
        CloseArchiveSearch(record->search);
        ReleaseArchive(record->archiveIndex);
    } else {
        DiskFindClose(record->search);
    }
    TrackedFree(record);
    return 0;
}

int ArchiveAwareSetCurrentDir(const char* path) {
    // The result of the disk call is not checked, so this always reports 0.
    DiskSetCurrentDir(path);
    return 0;
}

int ArchiveAwareGetCurrentDir(char* buffer) {
    if (buffer == nullptr) return 0;
    // buffer must hold DIRECTORY_PATH_SIZE chars. A failed read leaves empty text and still
    // reports 0.
    if (OsGetCurrentDirectory(buffer, DIRECTORY_PATH_SIZE) != 0) buffer[0] = '\0';
    return 0;
}
