// zvpack extract: each member is written as it is read, in bounded pieces,
// below the destination and never through a link or a name that would leave
// it; to a temporary name first, which it takes only once it is whole and,
// when the archive's checksum list is beside it, matches its line.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "archive_walk.h"
#include "commands.h"
#include "interrupt.h"
#include "member_sums.h"
#include "platform/os/disk_entry.h"
#include "platform/os/held_directory.h"
#include "platform/os/interrupts.h"
#include "platform/os/tool_file.h"

namespace {

// Makes a new file beside the member's name, under a name of its own (short,
// so that it fits wherever the member's name does). Null with errno set.
OsFile* CreateTemporary(OsHeldDirectory* parent, std::string* name) {
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; attempt++) {
        *name = ".zvpack-" + std::to_string(OsProcessNumber()) + "-" + std::to_string(counter++);
        OsFile* file = OsCreateFileIn(parent, name->c_str());
        if (file != nullptr || errno != EEXIST) return file;
    }
    return nullptr;
}

// Puts the finished temporary file in the member's place. An existing
// regular file there is replaced (its other links keep the old contents);
// anything else in its place - a link, a directory - refuses it.
int TakeName(OsHeldDirectory* parent, const std::string& temporary, const std::string& name) {
    int existing = OsEntryKindIn(parent, name.c_str());
    if (existing != 0 && existing != OS_ENTRY_FILE) {
        errno = EEXIST;
        return -1;
    }
    return OsRenameIn(parent, temporary.c_str(), name.c_str());
}

int WriteAll(OsFile* file, const unsigned char* bytes, size_t count) {
    while (count > 0) {
        int64_t n = OsWriteFile(file, bytes, int64_t(count));
        if (n <= 0) return -1;
        bytes += n;
        count -= size_t(n);
    }
    return 0;
}

// The directory that holds the member's last name, opened step by step from
// the destination (each step a name the walk let through, none a link), so
// the member stays below the destination. Null with errno set.
OsHeldDirectory* OpenParent(OsHeldDirectory* destination, const std::string& path, std::string* last) {
    OsHeldDirectory* parent = OsHoldSameDirectory(destination);
    size_t start = 0;
    for (size_t end; parent != nullptr && (end = path.find('/', start)) != std::string::npos; start = end + 1) {
        OsHeldDirectory* child = OsHoldChildDirectory(parent, path.substr(start, end - start).c_str(), 1);
        int saved = errno;
        OsReleaseDirectory(parent);
        errno = saved;
        parent = child;
    }
    *last = path.substr(start);
    return parent;
}

// How the members fared, for the last line.
struct ExtractTally {
    size_t files = 0, directories = 0, failed = 0;
    uint64_t bytes = 0;
};

void CannotWrite(const WalkedMember& member, const std::string& destination, int error) {
    std::fprintf(stderr, "zvpack: refused \"%s\": cannot write it below %s without leaving it (%s)\n",
                 Printable(member.path).c_str(), Printable(destination).c_str(), std::strerror(error));
}

// Writes a file member to a temporary name beside its own, checks it against
// the list and gives it its name only then: an interrupted or failed write,
// or a member that does not match its line, never stands under the member's
// name, and an existing file there stays whole until then. 0, or -1 (said).
int ExtractFile(Archive* archive, OsHeldDirectory* parent, const std::string& name, const std::string& shownDestination,
                const WalkedMember& member, SumsCheck* sums, const std::string& sumsPath) {
    std::string temporary;
    OsFile* file = CreateTemporary(parent, &temporary);
    if (file == nullptr) {
        CannotWrite(member, shownDestination, errno);
        return -1;
    }
    std::string directory = member.path.substr(0, member.path.size() - name.size());
    std::string full = shownDestination + "/" + directory + temporary;
    SetPartialFile(full.c_str());
    uint32_t crc = 0;
    int writeError = 0;
    int read = ReadWalkedMember(archive, member, [&](const unsigned char* bytes, size_t count) {
        crc = MemberCrc(crc, bytes, count);
        if (WriteAll(file, bytes, count) == 0) return 0;
        writeError = errno;
        return -1;
    });
    if (OsCloseWrittenFile(file) != 0 && read == 0 && writeError == 0) writeError = errno;
    int result = read == 0 && writeError == 0 ? 0 : -1;
    if (result != 0) ForgetMemberSum(sums, member.path);
    if (writeError != 0)
        std::fprintf(stderr, "zvpack: cannot write %s: %s\n", Printable(shownDestination + "/" + member.path).c_str(),
                     std::strerror(writeError));
    if (result == 0 && sums->present) {
        SumVerdict verdict = CheckMemberSum(sums, member.path, member.size, crc);
        if (verdict == SUM_DIFFERS) {
            std::printf("checksum differs, not extracted: %s\n", Printable(member.path).c_str());
            result = -1;
        } else if (verdict == SUM_NOT_LISTED) {
            // Sound by its structure, so kept, but not checked: the exit code says so.
            std::printf("not in %s, not checked: %s\n", Printable(sumsPath).c_str(), Printable(member.path).c_str());
            result = 1;
        }
    }
    if (result >= 0 && TakeName(parent, temporary, name) != 0) {
        CannotWrite(member, shownDestination, errno);
        result = -1;
    }
    if (result < 0) OsRemoveIn(parent, temporary.c_str());
    SetPartialFile(nullptr);
    return result;
}

}  // namespace

int ExtractCommand(int argc, char** argv) {
    if (argc != 2) return Usage();
    // Past a file-size limit a write fails (and is reported) instead of the
    // signal ending zvpack with a temporary file left behind.
    OsIgnoreFileSizeLimit();
    const std::string sumsPath = SumsPathFor(argv[0]);
    SumsCheck sums = {};
    auto opened = [&](uint32_t members) { return LoadSumsCheck(sumsPath, members, &sums); };
    // The destination is made once the archive has opened, not for a file
    // that is not one.
    OsHeldDirectory* destination = nullptr;
    auto open = [&] {
        std::error_code code;
        // The name's bytes are UTF-8 on every system.
        std::filesystem::create_directories(std::u8string(reinterpret_cast<const char8_t*>(argv[1])), code);
        destination = OsHoldDirectory(argv[1]);
        if (destination == nullptr)
            std::fprintf(stderr, "zvpack: cannot open the directory %s\n", Printable(argv[1]).c_str());
        return destination != nullptr;
    };
    int failed = 0;
    ExtractTally tally;
    auto visit = [&](Archive* archive, const WalkedMember& member) {
        if (destination == nullptr && (failed || !open())) {
            failed = 1;
            return -1;
        }
        std::string name;
        OsHeldDirectory* parent = OpenParent(destination, member.path, &name);
        int result = -1;
        if (parent == nullptr) {
            CannotWrite(member, argv[1], errno);
        } else if (member.directory) {
            OsHeldDirectory* child = OsHoldChildDirectory(parent, name.c_str(), 1);
            if (child == nullptr) CannotWrite(member, argv[1], errno);
            else OsReleaseDirectory(child);
            result = child == nullptr ? -1 : 0;
        } else {
            result = ExtractFile(archive, parent, name, argv[1], member, &sums, sumsPath);
        }
        OsReleaseDirectory(parent);
        if (result < 0) {
            tally.failed++;
            return -1;
        }
        member.directory ? tally.directories++ : tally.files++;
        if (!member.directory) tally.bytes += member.size;
        return result == 0 ? 0 : -1;
    };
    int result = WalkArchive(argv[0], visit, opened);
    if (result != -2 && destination == nullptr && !failed && !open()) result = -1;
    OsReleaseDirectory(destination);
    if (result == -2) return 1;
    for (const auto& [path, sum] : sums.listed) {
        std::printf("in %s but not in the archive: %s\n", Printable(sumsPath).c_str(), Printable(path).c_str());
        result = -1;
    }
    std::printf("%s: %zu files (%llu bytes) and %zu directories extracted into %s; ", Printable(argv[0]).c_str(),
                tally.files, static_cast<unsigned long long>(tally.bytes), tally.directories,
                Printable(argv[1]).c_str());
    if (SumsBelongElsewhere(sums))
        std::printf("%s lists other files or sizes and matches none: it belongs to another archive\n",
                    Printable(sumsPath).c_str());
    else if (tally.failed > 0)
        std::printf("%zu members failed (named above) and were not extracted\n", tally.failed);
    else if (sums.notListed > 0 || !sums.listed.empty())
        std::printf("%s does not list the archive's files as they are (named above)\n", Printable(sumsPath).c_str());
    else if (result != 0)
        std::printf("the archive is damaged (said above)\n");
    else if (sums.present)
        std::printf("every file matches %s\n", Printable(sumsPath).c_str());
    else
        std::printf("not checked: no %s beside the archive, so data altered inside it would go unseen\n",
                    Printable(sumsPath).c_str());
    return result == 0 ? 0 : 1;
}
