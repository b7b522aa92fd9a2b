// zvpack create: the tree is walked first, then each member is read, coded
// and written to a temporary file beside the output, and the checksum list
// (OUT.sums) to another. Only when both are complete do they take their
// names; until then nothing existing is touched, and on every failure (a
// full disk, a file-size limit, no memory, a stop) both temporary files go.
#include <cerrno>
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
#include "platform/os/interrupts.h"
#include "platform/os/tool_file.h"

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

int WriteAll(OsFile* file, uint64_t offset, const unsigned char* bytes, size_t count, std::string* error) {
    if (OsSeekFile(file, int64_t(offset), OS_SEEK_BEGIN) != int64_t(offset)) {
        *error = std::string("cannot write the archive: ") + std::strerror(errno);
        return -1;
    }
    while (count > 0) {
        int64_t n = OsWriteFile(file, bytes, int64_t(count));
        if (n <= 0) {
            *error = std::string("cannot write the archive: ") + std::strerror(errno);
            return -1;
        }
        bytes += n;
        count -= size_t(n);
    }
    return 0;
}

// Makes the file the template (ending in XXXXXX) names and has mark name it
// for removal if zvpack is stopped. Null with errno set.
OsFile* MakeTemporary(std::string* temporary, void (*mark)(const char*)) {
    // A stop between making the file and naming it for removal would leave it.
    OsHoldInterrupts();
    OsFile* file = OsCreateTemporaryFile(temporary);
    if (file != nullptr) mark(temporary->c_str());
    int saved = errno;
    OsReleaseInterrupts();
    errno = saved;
    return file;
}

// Gives a finished temporary file the mode any new file would get and closes
// it; -1 with a message naming path, the file it is written for.
int CloseWritten(OsFile* file, const std::string& path, std::string* error) {
    int result = OsGiveNewFileMode(file);
    if (OsCloseWrittenFile(file) != 0) result = -1;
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
        if (!path->empty()) OsRemoveEntry(path->c_str());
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
    OsHoldInterrupts();
    std::string aside = sumsPath + ".oldXXXXXX";
    int result = 0;
    OsEntryStatus old;
    int hasOld = OsEntryStatusOf(sumsPath.c_str(), 0, &old) == 0;
    if (hasOld) {
        OsFile* made = OsCreateTemporaryFile(&aside);
        // Closed before the rename: Windows moves no file over an open one.
        if (made != nullptr) OsCloseFile(made);
        if (made == nullptr || OsRenameEntry(sumsPath.c_str(), aside.c_str()) != 0) {
            *error = "cannot replace " + sumsPath + ": " + std::strerror(errno);
            if (made != nullptr) OsRemoveEntry(aside.c_str());
            result = -1;
        }
    }
    if (result == 0 && OsRenameEntry(written->archive.c_str(), output.c_str()) != 0) {
        *error = "cannot write " + output + ": " + std::strerror(errno);
        if (hasOld) OsRenameEntry(aside.c_str(), sumsPath.c_str());
        result = -1;
    }
    if (result == 0) {
        written->archive.clear();
        SetPartialFile(nullptr);
        if (hasOld) OsRemoveEntry(aside.c_str());
        if (OsRenameEntry(written->sums.c_str(), sumsPath.c_str()) != 0) {
            *error = "cannot write " + sumsPath + ": " + std::strerror(errno);
            result = -1;
        } else {
            written->sums.clear();
            SetPartialCompanion(nullptr);
        }
    }
    OsReleaseInterrupts();
    return result;
}

int WriteSumsFile(Written* written, const std::string& path, const std::string& text, std::string* error) {
    written->sums = path + ".partXXXXXX";
    OsFile* file = MakeTemporary(&written->sums, SetPartialCompanion);
    if (file == nullptr) {
        *error = "cannot write beside " + path + ": " + std::strerror(errno);
        written->sums.clear();
        return -1;
    }
    if (WriteAll(file, 0, reinterpret_cast<const unsigned char*>(text.data()), text.size(), error) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        OsCloseFile(file);
        return -1;
    }
    return CloseWritten(file, path, error);
}

// Walks the tree, writes the archive and its list to temporary files and
// installs both.
int Pack(const char* root, const std::string& output, const PackOptions& options, Written* written,
         std::string* error) {
    std::vector<PackEntry> entries;
    if (CollectDirectory(root, &entries, error) != 0) return -1;
    written->archive = output + ".partXXXXXX";
    OsFile* file = MakeTemporary(&written->archive, SetPartialFile);
    if (file == nullptr) {
        *error = "cannot write beside " + output + ": " + std::strerror(errno);
        written->archive.clear();
        return -1;
    }
    auto sink = [file](uint64_t offset, const unsigned char* bytes, size_t count, std::string* message) {
        return WriteAll(file, offset, bytes, count, message);
    };
    std::vector<MemberSum> sums;
    if (WriteArchive(entries, options, sink, error, &sums) != 0) {
        OsCloseFile(file);
        return -1;
    }
    if (CloseWritten(file, output, error) != 0) return -1;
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
    OsEntryStatus existing;
    if (OsEntryStatusOf(output.c_str(), 1, &existing) == 0 && existing.kind == OS_ENTRY_DIRECTORY) {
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
