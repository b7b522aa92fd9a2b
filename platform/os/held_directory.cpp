/*
 * Keeps one directory descriptor per hold and performs every child open, create, stat, rename and
 * remove with the *at calls against it. Names are therefore resolved inside that directory even if
 * its path changes meanwhile. Holds are heap objects that own their descriptor until
 * OsReleaseDirectory.
 */
#include "platform/os/held_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/os/disk_entry.h"
#include "platform/os/entry_status.h"
#include "platform/os/file_internal.h"

// The directory's descriptor: every later step is taken relative to it.
struct OsHeldDirectory {
    int fd;
};

static OsHeldDirectory* HeldFor(int fd) {
    // Accepts a failed open's -1 directly, so callers pass the open result straight in and its
    // errno is left as it is.
    if (fd < 0) return nullptr;
    OsHeldDirectory* held = static_cast<OsHeldDirectory*>(std::malloc(sizeof(OsHeldDirectory)));
    if (held == nullptr) {
        close(fd);
        errno = ENOMEM;
        return nullptr;
    }
    held->fd = fd;
    return held;
}

OsHeldDirectory* OsHoldDirectory(const char* path) {
    return HeldFor(open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// dup gives an independent descriptor, so either hold can be released first.
OsHeldDirectory* OsHoldSameDirectory(OsHeldDirectory* directory) { return HeldFor(dup(directory->fd)); }

OsHeldDirectory* OsHoldChildDirectory(OsHeldDirectory* parent, const char* name, int create) {
    // An existing entry is accepted here; the open below then requires a real directory, and
    // O_NOFOLLOW refuses a link.
    if (create && mkdirat(parent->fd, name, 0755) != 0 && errno != EEXIST) return nullptr;
    return HeldFor(openat(parent->fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

void OsReleaseDirectory(OsHeldDirectory* directory) {
    if (directory == nullptr) return;
    close(directory->fd);
    std::free(directory);
}

OsFile* OsCreateFileIn(OsHeldDirectory* parent, const char* name) {
    // O_EXCL with O_NOFOLLOW refuses any existing name, a dangling link included, so no file is
    // written through a link.
    int fd = openat(parent->fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd < 0 ? nullptr : OsFileForDescriptor(fd);
}

int OsEntryKindIn(OsHeldDirectory* parent, const char* name) {
    struct stat info;
    // 0 covers any failure of fstatat, not only a missing entry.
    if (fstatat(parent->fd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return EntryStatusFromStat(info).kind;
}

int OsRenameIn(OsHeldDirectory* parent, const char* from, const char* to) {
    // Both names use the same descriptor, so the rename stays inside the held directory.
    return renameat(parent->fd, from, parent->fd, to) == 0 ? 0 : -1;
}

int OsRemoveIn(OsHeldDirectory* parent, const char* name) {
    // Flag 0 removes only non-directories.
    return unlinkat(parent->fd, name, 0) == 0 ? 0 : -1;
}
