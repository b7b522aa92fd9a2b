// The file access table and its entries.
#include "framework/file/file_access_state.h"

// Static storage, so the state starts with no open files, no open archives and no archive found
// last.
FileAccessState g_FileAccess;

// Every file goes through archives named after its directories first; no
// caller asks for a table that reads the disk only.
static const FileAccessTable kFileAccessTable = {
    ArchiveAwareFileOpen, OpenFileClose, OpenFileTell, OpenFileSeek, OpenFileRead, OpenFileEof, OpenFileIdle,
    ArchiveAwareSetCurrentDir, ArchiveAwareGetCurrentDir,
    ArchiveAwareFindFirst, ArchiveAwareFindNext, ArchiveAwareFindClose,
};

// Each File function forwards to its slot of kFileAccessTable. Opening and searching go through
// the archive-aware entries, which try an archive standing for one of the path's directories
// before the disk. The handle calls go through the OpenFile entries, which forward by the kind of
// the open file.
int FileOpen(const char* path, int useCache, int reserved, int noWait) {
    return kFileAccessTable.open(path, useCache, reserved, noWait);
}
// The handle is one that FileOpen returned: a table index with FILE_HANDLE_BITS set.
int FileClose(int handle) { return kFileAccessTable.close(handle); }
int FileTell(int handle) { return kFileAccessTable.tell(handle); }
int FileSeek(int handle, int offset, int origin) { return kFileAccessTable.seek(handle, offset, origin); }
int FileRead(void* buffer, int elementSize, int count, int handle) {
    return kFileAccessTable.read(buffer, elementSize, count, handle);
}
int FileEof(int handle) { return kFileAccessTable.eof(handle); }
int FileIdle(int handle) { return kFileAccessTable.idle(handle); }
int FileSetCurrentDir(const char* path) { return kFileAccessTable.setCurrentDir(path); }
int FileGetCurrentDir(char* buffer) { return kFileAccessTable.getCurrentDir(buffer); }
// The search handle is a FileSearchRecord address or -1. Each successful FileFindFirst needs one
// FileFindClose to free the record and give back any archive reference.
intptr_t FileFindFirst(const char* pattern, FileInfo* info) { return kFileAccessTable.findFirst(pattern, info); }
int FileFindNext(intptr_t search, FileInfo* info) { return kFileAccessTable.findNext(search, info); }
int FileFindClose(intptr_t search) { return kFileAccessTable.findClose(search); }
