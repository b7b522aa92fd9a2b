// The state of the archive-aware file access: the open files, the open
// archives and the archive found last.
#pragma once

#include <cstdint>

#include "framework/file/archive.h"
#include "framework/file/file_access.h"
#include "framework/file/full_path.h"

enum {
    OPEN_FILE_LIMIT = 512,
    OPEN_ARCHIVE_LIMIT = 512,
    // A file handle is the table index with these bits set.
    FILE_HANDLE_BITS = static_cast<int>(0xF0000000u),
    FILE_HANDLE_INDEX_MASK = 0x0FFFFFFF,
};

struct OpenFileRecord {
    int inArchive;
    DiskFile* diskFile;
    int archiveIndex;
    ArchiveMember member;
};

struct OpenArchiveRecord {
    int references;  // open files and searches that use the archive
    Archive archive;
    char path[FULL_PATH_SIZE];  // the archive's full path, with extension
};

struct FileSearchRecord {
    int inArchive;
    int archiveIndex;
    intptr_t search;  // a DiskFindFirst handle or an ArchiveSearch
};

struct FileAccessState {
    OpenFileRecord* files[OPEN_FILE_LIMIT];
    int fileCount;
    OpenArchiveRecord* archives[OPEN_ARCHIVE_LIMIT];
    int archiveCount;
    // The archive found last: its path, the length of the directory it
    // stands for (the path without "." and the extension), and its index.
    char lastArchivePath[FULL_PATH_SIZE];
    int lastArchiveDirectoryLength;
    int lastArchiveIndex;
};

// Plain data: zero at process start.
extern FileAccessState g_FileAccess;

// 0 when an archive stands for a directory of path: archiveIndex gets its
// index (one reference counted), archivePath (FULL_PATH_SIZE chars) its path
// and innerPath (FULL_PATH_SIZE chars) the path inside it, each when not null.
// -1 otherwise.
int ResolveArchivePath(const char* path, int* archiveIndex, char* archivePath, char* innerPath);
// The index of the open archive with this path (one more reference), opening
// it when needed; -1 when it cannot be opened or the table is full.
int AcquireArchive(const char* path, int hint);
// 0, or -1 when the entry is empty or already unreferenced. The archive stays open.
int ReleaseArchive(int index);

// The record of a file handle, or null when the handle is bad.
OpenFileRecord* FindOpenFile(int handle);

// The archive-aware row.
int ArchiveAwareFileOpen(const char* path, int useCache, int reserved, int noWait);
int ArchiveAwareSetCurrentDir(const char* path);
int ArchiveAwareGetCurrentDir(char* buffer);
intptr_t ArchiveAwareFindFirst(const char* pattern, FileInfo* info);
int ArchiveAwareFindNext(intptr_t search, FileInfo* info);
int ArchiveAwareFindClose(intptr_t search);
// Entries that forward by the kind of the open file.
int OpenFileClose(int handle);
int OpenFileTell(int handle);
int OpenFileSeek(int handle, int offset, int origin);
int OpenFileRead(void* buffer, int elementSize, int count, int handle);
int OpenFileEof(int handle);
int OpenFileIdle(int handle);
