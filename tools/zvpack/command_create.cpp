// zvpack create: the tree is walked first, then each member is read, coded
// and written to a temporary file beside the output, and the checksum list
// (OUT.sums) to another. Only when both are complete do they take their
// names; until then nothing existing is touched, and on every failure (a
// full disk, a file-size limit, no memory, a stop) both temporary files go.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "archive_walk.h"
#include "archive_writer.h"
#include "block_encoder.h"
#include "commands.h"
#include "disk_tree.h"
#include "interrupt.h"
#include "member_sums.h"

namespace {

// A whole decimal number from low to high, else -1 with a message.
int ParseNumber(const char* option, const char* text, int low, int high, int* value) {
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || errno != 0 || n < low || n > high) {
        std::fprintf(stderr, "zvpack: %s takes a number from %d to %d, not \"%s\"\n", option, low, high,
                     Printable(text).c_str());
        return -1;
    }
    *value = int(n);
    return 0;
}

void BlockStops(sigset_t* stops, sigset_t* previous) {
    sigemptyset(stops);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(stops, signal);
    pthread_sigmask(SIG_BLOCK, stops, previous);
}

int WriteAll(int fd, uint64_t offset, const unsigned char* bytes, size_t count, std::string* error) {
    while (count > 0) {
        ssize_t n = pwrite(fd, bytes, count, off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            *error = std::string("cannot write the archive: ") + std::strerror(errno);
            return -1;
        }
        bytes += n;
        offset += uint64_t(n);
        count -= size_t(n);
    }
    return 0;
}

// Makes the file the template (ending in XXXXXX) names and has mark name it
// for removal if zvpack is stopped. The descriptor, or -1 with errno set.
int MakeTemporary(std::string* temporary, void (*mark)(const char*)) {
    // A stop between making the file and naming it for removal would leave it.
    sigset_t stops, previous;
    BlockStops(&stops, &previous);
    int fd = mkstemp(temporary->data());
    if (fd >= 0) mark(temporary->c_str());
    int saved = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return fd;
}

// Gives a finished temporary file the mode any new file would get and closes
// it; -1 with a message naming path, the file it is written for.
int CloseWritten(int fd, const std::string& path, std::string* error) {
    mode_t mask = umask(0);
    umask(mask);
    int result = fchmod(fd, 0666 & ~mask);
    if (close(fd) != 0) result = -1;
    if (result != 0) *error = "cannot write " + path + ": " + std::strerror(errno);
    return result;
}

// The files being written, removed on every way out that does not install them.
struct Written {
    std::string archive;  // the temporary archive, empty once gone or installed
    std::string sums;     // the temporary list
};

void RemoveWritten(Written* written) {
    for (std::string* path : {&written->archive, &written->sums})
        if (!path->empty()) unlink(path->c_str());
    SetPartialFile(nullptr);
    SetPartialCompanion(nullptr);
    written->archive.clear();
    written->sums.clear();
}

// Puts the finished archive and its list under their names. An old list is
// moved aside rather than removed until the archive has its name, and put
// back when it cannot take it: nothing existing is lost to a failure, and
// a list never stands beside an archive it does not describe. Stops wait
// for the moves.
int Install(Written* written, const std::string& output, const std::string& sumsPath, std::string* error) {
    sigset_t stops, previous;
    BlockStops(&stops, &previous);
    std::string aside = sumsPath + ".oldXXXXXX";
    int result = 0;
    struct stat old;
    int hasOld = lstat(sumsPath.c_str(), &old) == 0;
    if (hasOld) {
        int fd = mkstemp(aside.data());
        if (fd < 0 || rename(sumsPath.c_str(), aside.c_str()) != 0) {
            *error = "cannot replace " + sumsPath + ": " + std::strerror(errno);
            if (fd >= 0) unlink(aside.c_str());
            result = -1;
        }
        if (fd >= 0) close(fd);
    }
    if (result == 0 && rename(written->archive.c_str(), output.c_str()) != 0) {
        *error = "cannot write " + output + ": " + std::strerror(errno);
        if (hasOld) rename(aside.c_str(), sumsPath.c_str());
        result = -1;
    }
    if (result == 0) {
        written->archive.clear();
        SetPartialFile(nullptr);
        if (hasOld) unlink(aside.c_str());
        if (rename(written->sums.c_str(), sumsPath.c_str()) != 0) {
            *error = "cannot write " + sumsPath + ": " + std::strerror(errno);
            result = -1;
        } else {
            written->sums.clear();
            SetPartialCompanion(nullptr);
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return result;
}

int WriteSumsFile(Written* written, const std::string& path, const std::string& text, std::string* error) {
    written->sums = path + ".partXXXXXX";
    int fd = MakeTemporary(&written->sums, SetPartialCompanion);
    if (fd < 0) {
        *error = "cannot write beside " + path + ": " + std::strerror(errno);
        written->sums.clear();
        return -1;
    }
    if (WriteAll(fd, 0, reinterpret_cast<const unsigned char*>(text.data()), text.size(), error) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return CloseWritten(fd, path, error);
}

// Walks the tree, writes the archive and its list to temporary files and
// installs both.
int Pack(const char* root, const std::string& output, const PackOptions& options, Written* written,
         std::string* error) {
    std::vector<PackEntry> entries;
    if (CollectDirectory(root, &entries, error) != 0) return -1;
    written->archive = output + ".partXXXXXX";
    int fd = MakeTemporary(&written->archive, SetPartialFile);
    if (fd < 0) {
        *error = "cannot write beside " + output + ": " + std::strerror(errno);
        written->archive.clear();
        return -1;
    }
    auto sink = [fd](uint64_t offset, const unsigned char* bytes, size_t count, std::string* message) {
        return WriteAll(fd, offset, bytes, count, message);
    };
    std::vector<MemberSum> sums;
    auto warn = [](const std::string& path, const std::string& why) {
        std::fprintf(stderr, "zvpack: skipped \"%s\": %s\n", Printable(path).c_str(), Printable(why).c_str());
    };
    if (WriteArchive(entries, options, sink, error, &sums, warn) != 0) {
        close(fd);
        return -1;
    }
    if (CloseWritten(fd, output, error) != 0) return -1;
    const std::string sumsPath = SumsPathFor(output);
    if (WriteSumsFile(written, sumsPath, FormatSums(sums), error) != 0) return -1;
    return Install(written, output, sumsPath, error);
}

}  // namespace

int CreateCommand(int argc, char** argv) {
    PackOptions options = DefaultPackOptions();
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; i++) {
        int bad = 0;
        if (std::strcmp(argv[i], "-s") == 0) options.compress = 0;
        else if (std::strcmp(argv[i], "-1") == 0) options.level = BLOCK_ENCODE_FAST;
        else if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc) bad = ParseNumber("-j", argv[++i], 1, 256, &options.threads);
        else if (std::strcmp(argv[i], "-v") == 0 && i + 1 < argc) bad = ParseNumber("-v", argv[++i], 0, 3, &options.version);
        // The value may also follow the letter directly: -j1, -v2.
        else if (std::strncmp(argv[i], "-j", 2) == 0 && argv[i][2] != 0) bad = ParseNumber("-j", argv[i] + 2, 1, 256, &options.threads);
        else if (std::strncmp(argv[i], "-v", 2) == 0 && argv[i][2] != 0) bad = ParseNumber("-v", argv[i] + 2, 0, 3, &options.version);
        else {
            std::fprintf(stderr, "zvpack: unknown option or missing value: %s\n", Printable(argv[i]).c_str());
            return Usage();
        }
        if (bad) return Usage();
    }
    if (argc - i != 2) return Usage();
    const std::string output = argv[i + 1];
    // Refused before the tree is walked: the archive could never take the name.
    struct stat existing;
    if (stat(output.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) {
        std::fprintf(stderr, "zvpack: %s is a directory, not a place for an archive\n", Printable(output).c_str());
        return 1;
    }
    Written written;
    std::string error;
    int result;
    // The library's containers report a memory failure by exception; it ends
    // the command like any other failure, with the temporary files removed.
    try {
        result = Pack(argv[i], output, options, &written, &error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
        result = -1;
    }
    RemoveWritten(&written);
    if (result != 0) {
        std::fprintf(stderr, "zvpack: %s\n", Printable(error).c_str());
        return 1;
    }
    return 0;
}
