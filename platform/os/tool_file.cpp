/*
 * Opens, creates, inspects and closes tool files on raw descriptors wrapped by
 * OsFileForDescriptor; OsCloseWrittenFile releases the wrapper with free.
 */
#include "platform/os/tool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/os/entry_status.h"
#include "platform/os/file_internal.h"

OsFile* OsOpenForReading(const char* path, int followLinks) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    return fd < 0 ? nullptr : OsFileForDescriptor(fd);
}

OsFile* OsCreateTemporaryFile(std::string* path) {
    int fd = mkstemp(path->data());
    return fd < 0 ? nullptr : OsFileForDescriptor(fd);
}

int OsGiveNewFileMode(OsFile* file) {
    // The umask can only be read by setting it, so it is set to 0 and at once put back; a mask of
    // 022 gives mode 0644.
    mode_t mask = umask(0);
    umask(mask);
    return fchmod(file->fd, 0666 & ~mask) == 0 ? 0 : -1;
}

int OsOpenFileStatus(OsFile* file, OsEntryStatus* out) {
    struct stat info;
    if (fstat(file->fd, &info) != 0) return -1;
    *out = EntryStatusFromStat(info);
    return 0;
}

int OsCloseWrittenFile(OsFile* file) {
    int result = close(file->fd) == 0 ? 0 : -1;
    std::free(file);
    return result;
}
