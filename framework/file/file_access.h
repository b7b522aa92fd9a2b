// The file access table: every file the framework reads goes through these
// twelve operations, which look in archives named after the directories of a
// path before they go to the disk.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/file/disk_file.h"

struct FileAccessTable {
    int (*open)(const char* path, int useCache, int reserved, int noWait);
    int (*close)(int handle);
    int (*tell)(int handle);
    int (*seek)(int handle, int offset, int origin);
    int (*read)(void* buffer, int elementSize, int count, int handle);
    int (*eof)(int handle);
    int (*idle)(int handle);
    int (*setCurrentDir)(const char* path);
    int (*getCurrentDir)(char* buffer);
    intptr_t (*findFirst)(const char* pattern, FileInfo* info);
    int (*findNext)(intptr_t search, FileInfo* info);
    int (*findClose)(intptr_t search);
};

void CloseUnusedArchives(void);

// The entries of the table.
int FileOpen(const char* path, int useCache, int reserved, int noWait);
// FileOpen for a file that is read from start to end while it is used
// (music): a compressed archive member is decoded as it is read rather than
// whole at open, so it takes about the memory the file would from the disk.
// The handle goes to the other entries like any other.
int FileOpenStreamed(const char* path);
int FileClose(int handle);
int FileTell(int handle);
int FileSeek(int handle, int offset, int origin);
int FileRead(void* buffer, int elementSize, int count, int handle);
int FileEof(int handle);
int FileIdle(int handle);
// The working directory, of any length the system allows: the buffer of
// FileGetCurrentDir holds DIRECTORY_PATH_SIZE chars.
int FileSetCurrentDir(const char* path);
int FileGetCurrentDir(char* buffer);
intptr_t FileFindFirst(const char* pattern, FileInfo* info);
int FileFindNext(intptr_t search, FileInfo* info);
int FileFindClose(intptr_t search);
