// The installed file access table and its entries.
#include "framework/file/file_access_state.h"

FileAccessState g_FileAccess;

static const FileAccessTable kArchiveAwareRow = {
    ArchiveAwareFileOpen, OpenFileClose, OpenFileTell, OpenFileSeek, OpenFileRead, OpenFileEof, OpenFileIdle,
    ArchiveAwareSetCurrentDir, ArchiveAwareGetCurrentDir,
    ArchiveAwareFindFirst, ArchiveAwareFindNext, ArchiveAwareFindClose,
};

// File handles are ints while a DiskFile is a pointer, so the disk row keeps
// its files in the same handle table; only its open skips the archives.
static const FileAccessTable kDiskRow = {
    DiskOnlyFileOpen, OpenFileClose, OpenFileTell, OpenFileSeek, OpenFileRead, OpenFileEof, OpenFileIdle,
    DiskSetCurrentDir, DiskGetCurrentDir,
    DiskFindFirst, DiskFindNext, DiskFindClose,
};

int InstallFileAccessTable(void) {
    g_FileAccess.table = g_FileAccess.diskOnly ? kDiskRow : kArchiveAwareRow;
    return 0;
}

// Before installation the archive-aware row serves, as it is the one
// start-up installs.
static const FileAccessTable* Installed(void) {
    return g_FileAccess.table.open != nullptr ? &g_FileAccess.table : &kArchiveAwareRow;
}

int FileOpen(const char* path, int useCache, int reserved, int noWait) {
    return Installed()->open(path, useCache, reserved, noWait);
}
int FileClose(int handle) { return Installed()->close(handle); }
int FileTell(int handle) { return Installed()->tell(handle); }
int FileSeek(int handle, int offset, int origin) { return Installed()->seek(handle, offset, origin); }
int FileRead(void* buffer, int elementSize, int count, int handle) {
    return Installed()->read(buffer, elementSize, count, handle);
}
int FileEof(int handle) { return Installed()->eof(handle); }
int FileIdle(int handle) { return Installed()->idle(handle); }
int FileSetCurrentDir(const char* path) { return Installed()->setCurrentDir(path); }
int FileGetCurrentDir(char* buffer) { return Installed()->getCurrentDir(buffer); }
intptr_t FileFindFirst(const char* pattern, FileInfo* info) { return Installed()->findFirst(pattern, info); }
int FileFindNext(intptr_t search, FileInfo* info) { return Installed()->findNext(search, info); }
int FileFindClose(intptr_t search) { return Installed()->findClose(search); }
