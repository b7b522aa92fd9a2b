// Plain disk files, read either on the caller's thread (synchronous mode) or
// through an I/O thread of their own (threaded mode, optionally without
// waiting and with a read-ahead cache), plus directory search and the working
// directory of the disk.
#pragma once

#include <cstdint>

#include "framework/core/timing.h"
#include "framework/file/stream.h"

struct OsFile;
struct OsThread;
struct OsEvent;

enum {
    DISK_FILE_PATH_SIZE = 260,
    DISK_FILE_CACHE_SIZE = 131072,
    // A cached file's I/O thread reads ahead after this long without a request.
    DISK_FILE_READ_AHEAD_MS = 100,
    // A working directory of any length the system gives (its PATH_MAX).
    DIRECTORY_PATH_SIZE = 4096,
};

// Commands handed to the I/O thread.
enum { IoOpen = 1, IoRead = 2, IoSeek = 3, IoExit = 4 };

// One open disk file. The command fields (command, readBuffer, readPosition,
// readSize, seekTarget, path) are written by the caller only while the done
// event is signalled; threadFile and the cache fields belong to the I/O
// thread alone.
struct DiskFile {
    OsFile* osHandle;       // synchronous mode; null in threaded mode
    int threaded;
    int useCache;
    int noWait;
    int eof;
    int position;
    int size;
    uint32_t threadId;
    OsThread* thread;
    OsFile* threadFile;
    OsEvent* requestEvent;  // manual reset, starts non-signalled
    OsEvent* doneEvent;     // manual reset, starts signalled
    int command;
    int openFailed;
    char path[DISK_FILE_PATH_SIZE];
    void* readBuffer;
    int readPosition;
    int readSize;
    int readDelivered;      // bytes the last read command placed in readBuffer
    int seekTarget;
    unsigned char* cache;
    int cacheStart;
    int cacheFill;
};

// One directory entry, from the disk or from an archive.
struct FileInfo {
    char name[260];
    int directory;
    uint32_t sizeLow;
    uint32_t sizeHigh;
    FileDate creation;
    FileDate lastWrite;
};

// The flags of an open (here and in FileOpen). useCache FILE_USE_CACHE reads
// through a read-ahead cache on the file's own I/O thread, noWait
// FILE_NO_WAIT hands reads to that thread without waiting for them; either
// one makes the file threaded. reserved is ignored: callers pass FILE_RESERVED.
enum { FILE_NO_CACHE = 0, FILE_USE_CACHE = 1 };
enum { FILE_WAIT = 0, FILE_NO_WAIT = 1 };
enum { FILE_RESERVED = 1 };

// Null when the file cannot be opened.
DiskFile* DiskFileOpen(const char* path, int useCache, int reserved, int noWait);
// 0, or -1 when the operating system refused to close the handle.
int DiskFileClose(DiskFile* file);
int DiskFileTell(DiskFile* file);

// origin: a SeekOrigin. 0, or -1.
int DiskFileSeek(DiskFile* file, int offset, int origin);
// Whole elements read; 0 at end of file or on an error.
int DiskFileRead(void* buffer, int elementSize, int count, DiskFile* file);
// -1 while the eof flag is set, else 0.
int DiskFileEof(DiskFile* file);
// 1 when synchronous or when the last command is complete; never waits.
int DiskFileIdle(DiskFile* file);
// Bytes the last read placed in its buffer, once the file is idle: fewer
// than asked when the file shrank after it was opened.
int DiskFileLastReadBytes(DiskFile* file);

// Non-zero on success.
int DiskSetCurrentDir(const char* path);
// buffer holds DIRECTORY_PATH_SIZE chars; the length stored, 0 on failure.
int DiskGetCurrentDir(char* buffer);

// pattern is a path whose last component may hold "*" and "?".
// A search handle, or -1 when nothing matches.
intptr_t DiskFindFirst(const char* pattern, FileInfo* info);
// 0, or -1 when no entry is left.
int DiskFindNext(intptr_t search, FileInfo* info);
// 0, or -1 when the handle is not a search.
int DiskFindClose(intptr_t search);
