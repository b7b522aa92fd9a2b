// The open files of the file access table: opening through archives or from
// the disk, and the entries that forward by the kind of the file.
#include <climits>
#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/file_access_state.h"

OpenFileRecord* FindOpenFile(int handle) {
    // Handle 0 is FileOpen's failure result, so the top bits are required.
    if ((handle & FILE_HANDLE_BITS) != FILE_HANDLE_BITS) return nullptr;
    int index = handle & FILE_HANDLE_INDEX_MASK;
    if (index >= OPEN_FILE_LIMIT) return nullptr;
    return g_FileAccess.files[index];
}

// Takes the lowest free entry and its record; -1 (logged) when there is none.
static int TakeFileEntry(void) {
    if (g_FileAccess.fileCount >= OPEN_FILE_LIMIT) {
        WriteLog("同時に開けるファイルの数が限界を超えました\n");
        return -1;
    }
    int index = 0;
    while (index < OPEN_FILE_LIMIT && g_FileAccess.files[index] != nullptr) ++index;
    if (index >= OPEN_FILE_LIMIT) {
        WriteLog("同時に開けるファイルの数が限界を超えました\n");
        return -1;
    }
    OpenFileRecord* record = static_cast<OpenFileRecord*>(TrackedAllocZeroed(sizeof(OpenFileRecord), "", 0));
    if (record == nullptr) {
        WriteLog("ファイルの情報を格納するメモリの確保に失敗しました\n");
        return -1;
    }
    g_FileAccess.files[index] = record;
    return index;
}

static void DropFileEntry(int index) {
    TrackedFree(g_FileAccess.files[index]);
    g_FileAccess.files[index] = nullptr;
}

// streamed: an archive member is opened to be decoded as it is read.
static int OpenFile(const char* path, int useCache, int noWait, int streamed) {
    // A path longer than a full path can hold is refused before anything is taken.
    if (path == nullptr || std::strlen(path) >= FULL_PATH_SIZE) return 0;
    int index = TakeFileEntry();
    if (index < 0) return 0;
    OpenFileRecord* record = g_FileAccess.files[index];

    int archiveIndex = -1;
    char innerPath[FULL_PATH_SIZE];
    int opened = 0;
    if (ResolveArchivePath(path, &archiveIndex, nullptr, innerPath) == 0) {
        // A file missing from the archive that stands for its directory is
        // not looked for on the disk.
        record->inArchive = 1;
        record->archiveIndex = archiveIndex;
        Archive* archive = &g_FileAccess.archives[archiveIndex]->archive;
        opened = (streamed ? OpenArchiveMemberStreamed(&record->member, archive, innerPath)
                           : OpenArchiveMember(&record->member, archive, innerPath, noWait)) == 0;
        if (!opened) ReleaseArchive(archiveIndex);
    } else {
        record->diskFile = DiskFileOpen(path, useCache, FILE_RESERVED, noWait);
        opened = record->diskFile != nullptr;
    }
    if (!opened) {
        DropFileEntry(index);
        return 0;
    }
    g_FileAccess.fileCount++;
    return index | FILE_HANDLE_BITS;
}

int ArchiveAwareFileOpen(const char* path, int useCache, int reserved, int noWait) {
    (void)reserved;
    return OpenFile(path, useCache, noWait, 0);
}

int FileOpenStreamed(const char* path) { return OpenFile(path, 0, 0, 1); }

int OpenFileClose(int handle) {
    OpenFileRecord* record = FindOpenFile(handle);
    if (record == nullptr) return -1;
    if (record->inArchive) {
        ReleaseArchive(record->archiveIndex);
        CloseArchiveMember(&record->member);
    } else {
        DiskFileClose(record->diskFile);
    }
    DropFileEntry(handle & FILE_HANDLE_INDEX_MASK);
    g_FileAccess.fileCount--;
    return 0;
}

int OpenFileTell(int handle) {
    OpenFileRecord* record = FindOpenFile(handle);
    if (record == nullptr) return -1;
    return record->inArchive ? TellArchiveMember(&record->member) : DiskFileTell(record->diskFile);
}

int OpenFileSeek(int handle, int offset, int origin) {
    OpenFileRecord* record = FindOpenFile(handle);
    if (record == nullptr) return -1;
    if (record->inArchive) return SeekArchiveMember(&record->member, offset, origin);
    return DiskFileSeek(record->diskFile, offset, origin);
}

// Disk files count whole elements, archive members bytes.
int OpenFileRead(void* buffer, int elementSize, int count, int handle) {
    OpenFileRecord* record = FindOpenFile(handle);
    if (record == nullptr) return -1;
    if (!record->inArchive) return DiskFileRead(buffer, elementSize, count, record->diskFile);
    if (buffer == nullptr || elementSize < 0 || count < 0) return 0;
    long long bytes = static_cast<long long>(elementSize) * count;
    if (bytes > INT_MAX) bytes = INT_MAX;
    return ReadArchiveMember(&record->member, buffer, static_cast<int>(bytes));
}

int OpenFileEof(int handle) {
    OpenFileRecord* record = FindOpenFile(handle);
    if (record == nullptr) return -1;
    return record->inArchive ? ArchiveMemberEof(&record->member) : DiskFileEof(record->diskFile);
}

int OpenFileIdle(int handle) {
    OpenFileRecord* record = FindOpenFile(handle);
    if (record == nullptr) return -1;
    return record->inArchive ? ArchiveMemberIdle(&record->member) : DiskFileIdle(record->diskFile);
}
