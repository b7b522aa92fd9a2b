#include "framework/file/archive_io.h"

#include "framework/file/disk_file.h"
#include "platform/os/sleep.h"

int ReadArchiveFileBytes(Archive* archive, void* destination, uint32_t fileOffset, int count) {
    if (count <= 0) return 0;
    DiskFile* file = archive->file;
    if (uint32_t(DiskFileTell(file)) != fileOffset && DiskFileSeek(file, int(fileOffset), 0) != 0) return -1;
    int read = DiskFileRead(destination, 1, count, file);
    while (DiskFileIdle(file) != 1) OsSleep(0);
    // An archive file that shrank since it was opened delivers fewer bytes;
    // what the buffer holds beyond them is not archive data.
    if (read != count || DiskFileLastReadBytes(file) != count) return -1;
    ScrambleArchiveBytes(destination, count, fileOffset, &archive->key);
    return 0;
}
