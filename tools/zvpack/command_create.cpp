// zvpack create: the tree is walked first, then each member is read, coded
// and written to a temporary file beside the output, which takes the output's
// name only when the whole archive is written. The checksum list follows
// (OUT.sums, written the same way); an old list goes before the new archive
// takes its name, so a list never stands beside an archive it does not describe.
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

// Makes the file the template (ending in XXXXXX) names, to be removed if
// zvpack is stopped. The descriptor, or -1 with errno set.
int MakeTemporary(std::string* temporary) {
    // A stop between making the file and naming it for removal would leave it.
    sigset_t stops, previous;
    sigemptyset(&stops);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &previous);
    int fd = mkstemp(temporary->data());
    if (fd >= 0) SetPartialFile(temporary->c_str());
    int saved = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = saved;
    return fd;
}

// Gives the finished temporary file the mode any new file would get, closes
// it and names it path; on failure it is removed.
int Finish(int fd, const std::string& temporary, const std::string& path, int result, std::string* error) {
    mode_t mask = umask(0);
    umask(mask);
    if (result == 0 && fchmod(fd, 0666 & ~mask) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        result = -1;
    }
    if (close(fd) != 0 && result == 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        result = -1;
    }
    if (result == 0 && rename(temporary.c_str(), path.c_str()) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        result = -1;
    }
    if (result != 0) unlink(temporary.c_str());
    SetPartialFile(nullptr);
    return result;
}

int WriteSumsFile(const std::string& path, const std::string& text, std::string* error) {
    std::string temporary = path + ".partXXXXXX";
    int fd = MakeTemporary(&temporary);
    if (fd < 0) {
        *error = "cannot write beside " + path + ": " + std::strerror(errno);
        return -1;
    }
    int result = WriteAll(fd, 0, reinterpret_cast<const unsigned char*>(text.data()), text.size(), error);
    if (result != 0) *error = "cannot write " + path + ": " + std::strerror(errno);
    return Finish(fd, temporary, path, result, error);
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
    std::vector<PackEntry> entries;
    std::string error;
    if (CollectDirectory(argv[i], &entries, &error) != 0) {
        std::fprintf(stderr, "zvpack: %s\n", Printable(error).c_str());
        return 1;
    }
    std::string temporary = output + ".partXXXXXX";
    int fd = MakeTemporary(&temporary);
    if (fd < 0) {
        std::fprintf(stderr, "zvpack: cannot write beside %s: %s\n", Printable(output).c_str(), std::strerror(errno));
        return 1;
    }
    auto sink = [fd](uint64_t offset, const unsigned char* bytes, size_t count, std::string* message) {
        return WriteAll(fd, offset, bytes, count, message);
    };
    std::vector<MemberSum> sums;
    int result = WriteArchive(entries, options, sink, &error, &sums);
    const std::string sumsPath = SumsPathFor(output);
    if (result == 0 && unlink(sumsPath.c_str()) != 0 && errno != ENOENT) {
        error = "cannot replace " + sumsPath + ": " + std::strerror(errno);
        result = -1;
    }
    result = Finish(fd, temporary, output, result, &error);
    if (result == 0) result = WriteSumsFile(sumsPath, FormatSums(sums), &error);
    if (result != 0) {
        std::fprintf(stderr, "zvpack: %s\n", Printable(error).c_str());
        return 1;
    }
    return 0;
}
