// The runtime lock file of a window class: a registering process holds a
// shared lock on it for as long as the class is registered; a lookup asks for
// an exclusive lock and finds the class when it cannot get one. The kernel
// drops the locks of a process that ends, so a crashed program leaves no
// stale registration behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/window/window_internal.h"

// $XDG_RUNTIME_DIR, or else /tmp/zavik-<uid> made private to the user.
static int RuntimeDirectory(char* out, size_t size) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime != nullptr && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
        access(runtime, W_OK) == 0) {
        snprintf(out, size, "%s", runtime);
        return 0;
    }
    snprintf(out, size, "/tmp/zavik-%u", (unsigned)getuid());
    if (mkdir(out, 0700) != 0 && errno != EEXIST) return -1;
    // Someone else's directory (or a link planted in its place) is not used.
    if (lstat(out, &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) return -1;
    return 0;
}

// The lock file of a class on the current display. Class names may hold any
// byte, so everything outside [A-Za-z0-9_.-] is written as %XX; names too long
// for a file name are replaced by a hash.
static int LockPath(const char* className, char* out, size_t size) {
    if (g_windowSystem.scope[0] == '\0') return -1;
    char directory[200];
    if (RuntimeDirectory(directory, sizeof directory) != 0) return -1;
    char key[600];
    size_t used = 0;
    const char* parts[2] = {g_windowSystem.scope, className};
    for (int p = 0; p < 2; ++p) {
        for (const unsigned char* c = (const unsigned char*)parts[p]; *c != '\0' && used + 4 < sizeof key; ++c) {
            int plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9') ||
                        *c == '_' || *c == '.' || *c == '-';
            if (plain) {
                key[used++] = (char)*c;
            } else {
                snprintf(key + used, 4, "%%%02X", *c);
                used += 3;
            }
        }
        if (p == 0 && used + 1 < sizeof key) key[used++] = '+';
    }
    key[used] = '\0';
    if (used > 180) {
        uint64_t hash = 1469598103934665603ull;
        for (size_t i = 0; i < used; ++i) hash = (hash ^ (unsigned char)key[i]) * 1099511628211ull;
        snprintf(key, sizeof key, "hash-%016llx", (unsigned long long)hash);
    }
    int written = snprintf(out, size, "%s/zavik-class-%s", directory, key);
    return written > 0 && (size_t)written < size ? 0 : -1;
}

int TakeClassLock(const char* className) {
    char path[512];
    if (LockPath(className, path, sizeof path) != 0) return -1;
    int file = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) return -1;
    // Blocking: a lookup holds its exclusive lock only for an instant.
    while (flock(file, LOCK_SH) != 0) {
        if (errno != EINTR) {
            close(file);
            return -1;
        }
    }
    return file;
}

void DropClassLock(int lockFile) {
    // The file stays: removing it could let a lookup and a registration meet
    // on two different files of the same name.
    if (lockFile >= 0) close(lockFile);
}

int ClassLockHeldElsewhere(const char* className) {
    char path[512];
    if (LockPath(className, path, sizeof path) != 0) return 0;
    int file = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (file < 0) return 0;
    int held = flock(file, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(file);
    return held;
}
