// zvpack extract: each member is written as soon as it is read, below the
// destination and never through a link or a name that would leave it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "archive_walk.h"
#include "commands.h"
#include "interrupt.h"

namespace {

// Opens (creating when asked) the directory name inside the directory at
// parent without following a symbolic link, so nothing is written through a
// link already in the destination. The new descriptor, or -1.
int OpenChildDirectory(int parent, const char* name, int create) {
    if (create && mkdirat(parent, name, 0755) != 0 && errno != EEXIST) return -1;
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Creates a new file name inside the directory at parent. An existing
// regular file is replaced (not written through, in case it is linked
// elsewhere); anything else in its place - a link, a directory - refuses it.
int CreateChildFile(int parent, const char* name) {
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parent, name, flags, 0644);
    struct stat existing;
    if (fd < 0 && errno == EEXIST && fstatat(parent, name, &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode) && unlinkat(parent, name, 0) == 0)
        fd = openat(parent, name, flags, 0644);
    return fd;
}

int WriteAll(int fd, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return -1;
        bytes += n;
        count -= size_t(n);
    }
    return 0;
}

// The directory that holds the member's last name, opened step by step from
// the destination (each step a name the walk let through, none a link), so
// the member stays below the destination. The descriptor, or -1.
int OpenParent(int destination, const std::string& path, std::string* last) {
    int parent = dup(destination);
    size_t start = 0;
    for (size_t end; parent >= 0 && (end = path.find('/', start)) != std::string::npos; start = end + 1) {
        int child = OpenChildDirectory(parent, path.substr(start, end - start).c_str(), 1);
        close(parent);
        parent = child;
    }
    *last = path.substr(start);
    return parent;
}

// Writes one member below the destination; 0, -1 with errno set when it
// cannot be written there, or -2 when it could not be read (already said).
int ExtractMember(Archive* archive, int destination, const std::string& shownDestination, const WalkedMember& member) {
    std::string name;
    int parent = OpenParent(destination, member.path, &name);
    if (parent < 0) return -1;
    if (member.directory) {
        int child = OpenChildDirectory(parent, name.c_str(), 1);
        close(parent);
        if (child < 0) return -1;
        close(child);
        return 0;
    }
    int fd = CreateChildFile(parent, name.c_str());
    if (fd < 0) {
        close(parent);
        return -1;
    }
    std::string full = shownDestination + "/" + member.path;
    SetPartialFile(full.c_str());
    int written = ReadWalkedMember(archive, member, [fd](const unsigned char* bytes, size_t count) {
        return WriteAll(fd, bytes, count);
    });
    int closed = close(fd);
    // A member that could not be read whole is not left behind half written.
    if (written != 0) unlinkat(parent, name.c_str(), 0);
    SetPartialFile(nullptr);
    close(parent);
    if (written != 0) return -2;
    return closed == 0 ? 0 : -1;
}

}  // namespace

int ExtractCommand(int argc, char** argv) {
    if (argc != 2) return Usage();
    // The destination is made once the archive has opened, not for a file
    // that is not one.
    int destination = -1;
    auto open = [&] {
        std::error_code code;
        std::filesystem::create_directories(argv[1], code);
        destination = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (destination < 0)
            std::fprintf(stderr, "zvpack: cannot open the directory %s\n", Printable(argv[1]).c_str());
        return destination >= 0;
    };
    int failed = 0;
    auto visit = [&](Archive* archive, const WalkedMember& member) {
        if (destination < 0 && (failed || !open())) {
            failed = 1;
            return -1;
        }
        int result = ExtractMember(archive, destination, argv[1], member);
        if (result != -1) return result == 0 ? 0 : -1;
        std::fprintf(stderr, "zvpack: refused \"%s\": cannot write it below %s without leaving it (%s)\n",
                     Printable(member.path).c_str(), Printable(argv[1]).c_str(), std::strerror(errno));
        return -1;
    };
    int result = WalkArchive(argv[0], 1, visit);
    if (result != -2 && destination < 0 && !failed && !open()) result = -1;
    if (destination >= 0) close(destination);
    return result == 0 ? 0 : 1;
}
