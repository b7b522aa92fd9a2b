// Placeholder: disk-only file access until the file access layer lands.
#include "framework/file/file_access.h"

#include "platform/os/file.h"

// Every entry answers without touching a file: opening gives 0, the handle calls and FileFindFirst
// give -1, and closing a search gives 0. Only the current directory reaches the operating system.
int InstallFileAccessTable(void) { return 0; }
void CloseUnusedArchives(void) {}
int FileOpen(const char*, int, int, int) { return 0; }
int FileClose(int) { return -1; }
int FileTell(int) { return -1; }
int FileSeek(int, int, int) { return -1; }
int FileRead(void*, int, int, int) { return -1; }
int FileEof(int) { return -1; }
int FileIdle(int) { return -1; }
int FileSetCurrentDir(const char* path) { return OsSetCurrentDirectory(path) == 0 ? 0 : -1; }
// buffer must hold at least 260 chars.
int FileGetCurrentDir(char* buffer) { return OsGetCurrentDirectory(buffer, 260) == 0 ? 0 : -1; }
intptr_t FileFindFirst(const char*, FileInfo*) { return -1; }
int FileFindNext(intptr_t, FileInfo*) { return -1; }
int FileFindClose(intptr_t) { return 0; }
