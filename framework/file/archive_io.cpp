#include "framework/file/archive_io.h"

#include "framework/file/disk_file.h"
#include "platform/os/sleep.h"

// Seek and read as one step: another thread may move the position between.
static int ReadAt(DiskFile* file, void* destination, uint32_t fileOffset, int count) {
    if (uint32_t(DiskFileTell(file)) != fileOffset && DiskFileSeek(file, int(fileOffset), SEEK_FROM_START) != 0) return -1;
    int read = DiskFileRead(destination, 1, count, file);
    while (DiskFileIdle(file) != 1) OsSleep(0);
    // An archive file that shrank since it was opened delivers fewer bytes;
    // what the buffer holds beyond them is not archive data.
    return read == count && DiskFileLastReadBytes(file) == count ? 0 : -1;
}

int ReadArchiveFileBytes(Archive* archive, void* destination, uint32_t fileOffset, int count) {
    if (count <= 0) return 0;
    OsEnterCriticalSection(archive->fileLock);
    int result = ReadAt(archive->file, destination, fileOffset, count);
    OsLeaveCriticalSection(archive->fileLock);
    if (result != 0) return -1;
    ScrambleArchiveBytes(destination, count, fileOffset, &archive->key);
    return 0;
}
