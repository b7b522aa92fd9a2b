/*
 * Maps the Windows-like file API onto descriptors. OsOpenFile turns access and disposition into
 * open flags, refuses directories, emulates share modes with a non-blocking flock, and only then
 * truncates. Read and write loop until the whole count is moved. OsFileHeldElsewhere probes the
 * same locks without keeping the file open.
 */
#include "platform/os/file.h"
#include "platform/os/file_internal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Takes ownership of fd: on allocation failure it is closed, so the caller has nothing to clean
// up.
OsFile* OsFileForDescriptor(int fd) {
    OsFile* file = static_cast<OsFile*>(std::malloc(sizeof(OsFile)));
    if (file == nullptr) {
        close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    file->fd = fd;
    return file;
}

OsFile* OsOpenFile(const char* path, int access, int share, int disposition) {
    if (path == nullptr) return nullptr;
    int flags = O_CLOEXEC;
    if ((access & OS_FILE_READ) && (access & OS_FILE_WRITE)) flags |= O_RDWR;
    else if (access & OS_FILE_WRITE) flags |= O_WRONLY;
    else flags |= O_RDONLY;
    switch (disposition) {
    // OS_OPEN_EXISTING and unknown values add no create flag, so a missing file fails the open.
    case OS_CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case OS_CREATE_ALWAYS: flags |= O_CREAT; break;
    case OS_OPEN_ALWAYS: flags |= O_CREAT; break;
    default: break;
    }
    // New files get mode 0644, before the umask is applied.
    int fd = open(path, flags, 0644);
    if (fd < 0) return nullptr;
    struct stat info;
    // A directory can be opened read-only, so it is refused here explicitly.
    if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    // Windows-style sharing through advisory locks: a handle that shares
    // reading takes a shared lock, one that shares nothing an exclusive one.
    int lock = (share == OS_SHARE_NONE || (access & OS_FILE_WRITE)) ? LOCK_EX : LOCK_SH;
    // LOCK_NB makes the open fail at once on a held file instead of waiting. flock is per open
    // description, so a second open inside this process is kept out too.
    if (flock(fd, lock | LOCK_NB) != 0) {
        close(fd);
        return nullptr;
    }
    // Truncation comes only after the lock is won, so an open refused because the file is held
    // never empties it.
    if (disposition == OS_CREATE_ALWAYS && ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    return OsFileForDescriptor(fd);
}

void OsCloseFile(OsFile* file) {
    if (file == nullptr) return;
    close(file->fd);
    std::free(file);
}

int OsFileHeldElsewhere(const char* path) {
    if (path == nullptr) return 0;
    // Non-blocking, so that a FIFO in the file's place does not wait for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    // Only EWOULDBLOCK counts as another holder; any other flock failure reports 0.
    int held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return held;
}

int64_t OsReadFile(OsFile* file, void* buffer, int64_t size) {
    int64_t total = 0;
    char* out = static_cast<char*>(buffer);
    while (total < size) {
        ssize_t got = read(file->fd, out + total, static_cast<size_t>(size - total));
        // Interrupted reads are retried, and end of file stops the loop with the count read so
        // far.
        if (got < 0 && errno == EINTR) continue;
        // An error after some bytes reports the partial count, so -1 means nothing was read.
        if (got < 0) return total > 0 ? total : -1;
        if (got == 0) break;
        total += got;
    }
    return total;
}

int64_t OsWriteFile(OsFile* file, const void* buffer, int64_t size) {
    int64_t total = 0;
    const char* in = static_cast<const char*>(buffer);
    while (total < size) {
        ssize_t put = write(file->fd, in + total, static_cast<size_t>(size - total));
        if (put < 0 && errno == EINTR) continue;
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (put <= 0) return total > 0 ? total : -1;
        total += put;
    }
    return total;
}

int64_t OsSeekFile(OsFile* file, int64_t offset, int origin) {
    int whence = origin == OS_SEEK_CURRENT ? SEEK_CUR : origin == OS_SEEK_END ? SEEK_END : SEEK_SET;
    off_t result = lseek(file->fd, static_cast<off_t>(offset), whence);
    return result < 0 ? -1 : static_cast<int64_t>(result);
}

int64_t OsFileSize(OsFile* file) {
    struct stat info;
    if (fstat(file->fd, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

int OsDeleteFile(const char* path) { return unlink(path) == 0 ? 0 : -1; }

int OsGetCurrentDirectory(char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return -1;
    // On failure, including a path longer than size, the buffer is left empty.
    if (getcwd(buffer, static_cast<size_t>(size)) == nullptr) {
        buffer[0] = '\0';
        return -1;
    }
    return 0;
}

int OsSetCurrentDirectory(const char* path) { return chdir(path) == 0 ? 0 : -1; }
