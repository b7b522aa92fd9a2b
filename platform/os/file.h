// Files of the disk, with the open modes and sharing rules the framework
// relies on: a handle opened without sharing keeps every other open of the
// same file out until it is closed (also inside this process).
#pragma once

#include <cstdint>

struct OsFile;

enum {
    OS_FILE_READ = 1,
    OS_FILE_WRITE = 2,
};

enum {
    OS_SHARE_NONE = 0,
    OS_SHARE_READ = 1,
};

enum {
    OS_CREATE_NEW = 1,      // fails when the file exists
    OS_CREATE_ALWAYS = 2,   // creates or truncates
    OS_OPEN_EXISTING = 3,   // fails when the file is missing
    OS_OPEN_ALWAYS = 4,     // opens, creating the file when it is missing
};

enum { OS_SEEK_BEGIN = 0, OS_SEEK_CURRENT = 1, OS_SEEK_END = 2 };

// Null when the file cannot be opened (missing, denied, or held by a handle
// that does not share it).
OsFile* OsOpenFile(const char* path, int access, int share, int disposition);
void OsCloseFile(OsFile* file);
// 1 when the file exists and can be read but a handle that does not share it
// keeps every other open out (a running game holds its archive so), else 0.
int OsFileHeldElsewhere(const char* path);
// Bytes read or written; -1 on an error.
int64_t OsReadFile(OsFile* file, void* buffer, int64_t size);
int64_t OsWriteFile(OsFile* file, const void* buffer, int64_t size);
// The new position, or -1.
int64_t OsSeekFile(OsFile* file, int64_t offset, int origin);
int64_t OsFileSize(OsFile* file);
// 0 when the file was removed.
int OsDeleteFile(const char* path);

// The working directory: 0 on success, -1 when it does not fit or fails.
int OsGetCurrentDirectory(char* buffer, int size);
int OsSetCurrentDirectory(const char* path);
