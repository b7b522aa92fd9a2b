/*
 * Thin wrappers over POSIX path calls for the tree tools. Each returns 0 or -1 and leaves errno as
 * the failing system call set it, while path results come back as std::string.
 */
#include "platform/os/disk_entry.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/os/entry_status.h"

int OsEntryStatusOf(const char* path, int followLinks, OsEntryStatus* out) {
    struct stat info;
    // lstat reports a link itself; stat reports what it leads to.
    if ((followLinks ? stat(path, &info) : lstat(path, &info)) != 0) return -1;
    *out = EntryStatusFromStat(info);
    return 0;
}

std::string OsRealPath(const char* path) {
    // With a null buffer realpath allocates the result, which is copied and then freed here.
    char* real = realpath(path, nullptr);
    if (real == nullptr) return std::string();
    std::string result(real);
    std::free(real);
    return result;
}

int OsListDirectory(const char* path, std::vector<std::string>* names) {
    DIR* directory = opendir(path);
    if (directory == nullptr) return -1;
    while (const dirent* d = readdir(directory))
        if (std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0) names->push_back(d->d_name);
    closedir(directory);
    return 0;
}

int OsRenameEntry(const char* from, const char* to) { return rename(from, to) == 0 ? 0 : -1; }

int OsRemoveEntry(const char* path) { return unlink(path) == 0 ? 0 : -1; }

// Linux file calls take the same bytes, so the path is copied unchanged.
std::string OsFrameworkPath(const char* path) { return path; }

unsigned long OsProcessNumber(void) { return static_cast<unsigned long>(getpid()); }
