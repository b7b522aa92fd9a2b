// zvpack verify: every structural rule of the format checked, every member
// read back through the reader and, with a source tree, compared with it
// byte by byte, one member in memory at a time. When the archive's checksum
// list (ARCHIVE.sums) is beside it, every file member's size and CRC-32 are
// compared with it as well: that shows compressed data altered into other
// valid data, which the structure cannot.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "archive_walk.h"
#include "commands.h"
#include "disk_tree.h"
#include "member_sums.h"

namespace {

// Whether the file at source holds exactly the member's bytes; crc gets the
// CRC-32 of the member's bytes.
int SameAsFile(Archive* archive, const WalkedMember& member, const std::string& source, int* same, uint32_t* crc) {
    int fd = OpenRegularFile(source);
    std::vector<unsigned char> disk;
    *same = fd >= 0;
    *crc = 0;
    int result = ReadWalkedMember(archive, member, [&](const unsigned char* bytes, size_t count) {
        *crc = MemberCrc(*crc, bytes, count);
        disk.resize(count);
        size_t got = 0;
        while (*same && got < count) {
            ssize_t n = read(fd, disk.data() + got, count - got);
            if (n <= 0)
                *same = 0;
            else
                got += size_t(n);
        }
        if (*same && std::memcmp(bytes, disk.data(), count) != 0) *same = 0;
        return 0;
    });
    unsigned char extra;
    if (*same && read(fd, &extra, 1) != 0) *same = 0;
    if (fd >= 0) close(fd);
    return result;
}

// The checksum list beside the archive: 1 when there is one (read into sums),
// 0 when there is none, -1 when it cannot be read or is not a list.
int LoadSums(const std::string& path, std::map<std::string, MemberSum>* sums) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) return 0;
    std::string text, error;
    char buffer[1 << 16];
    ssize_t n = 0;
    while (fd >= 0 && ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buffer, size_t(n));
    if (fd < 0 || n < 0) {
        std::fprintf(stderr, "zvpack: cannot read %s: %s\n", Printable(path).c_str(), std::strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    close(fd);
    if (ParseSums(text, sums, &error) != 0) {
        std::fprintf(stderr, "zvpack: %s: %s\n", Printable(path).c_str(), error.c_str());
        return -1;
    }
    return 1;
}

}  // namespace

int VerifyCommand(int argc, char** argv) {
    if (argc != 1 && argc != 2) return Usage();
    std::vector<PackEntry> entries;
    std::map<std::string, const PackEntry*> onDisk;
    if (argc == 2) {
        std::string error;
        if (CollectDirectory(argv[1], &entries, &error) != 0) {
            std::fprintf(stderr, "zvpack: %s\n", Printable(error).c_str());
            return 1;
        }
        for (const PackEntry& entry : entries) onDisk[entry.path] = &entry;
    }
    const std::string sumsPath = SumsPathFor(argv[0]);
    std::map<std::string, MemberSum> sums;
    int hasSums = LoadSums(sumsPath, &sums);
    if (hasSums < 0) return 1;
    int differences = 0;
    size_t files = 0, directories = 0;
    uint64_t bytes = 0;
    auto report = [&](const char* what, const std::string& path) {
        std::printf("%s: %s\n", what, Printable(path).c_str());
        differences++;
    };
    // The member's CRC-32 against the list, when there is one.
    auto checkSum = [&](const WalkedMember& member, uint32_t crc) {
        if (!hasSums) return;
        auto listed = sums.find(member.path);
        if (listed == sums.end()) {
            report(("not in " + Printable(sumsPath)).c_str(), member.path);
            return;
        }
        if (listed->second.size != member.size || listed->second.crc != crc) report("checksum differs", member.path);
        sums.erase(listed);
    };
    auto readBack = [&](Archive* archive, const WalkedMember& member) {
        if (member.directory) return 0;
        uint32_t crc = 0;
        int result = ReadWalkedMember(archive, member, [&](const unsigned char* piece, size_t count) {
            crc = MemberCrc(crc, piece, count);
            return 0;
        });
        if (result == 0) checkSum(member, crc);
        return result;
    };
    auto visit = [&](Archive* archive, const WalkedMember& member) {
        member.directory ? directories++ : files++;
        bytes += member.size;
        if (argc == 1) return readBack(archive, member);
        auto found = onDisk.find(member.path);
        if (found == onDisk.end()) {
            report("only in the archive", member.path);
            return readBack(archive, member);
        }
        const PackEntry& entry = *found->second;
        onDisk.erase(found);
        int same = entry.directory == member.directory;
        if (same && !member.directory) {
            uint32_t crc = 0;
            if (SameAsFile(archive, member, entry.source, &same, &crc) != 0) return -1;
            checkSum(member, crc);
        } else if (!member.directory && readBack(archive, member) != 0) {
            return -1;
        }
        if (!same) report("differs", member.path);
        return 0;
    };
    int result = WalkArchive(argv[0], 1, visit);
    if (result == -2) return 1;
    for (const auto& [path, entry] : onDisk) report("missing from the archive", path);
    for (const auto& [path, sum] : sums)
        report(("in " + Printable(sumsPath) + " but not in the archive").c_str(), path);
    if (argc == 1) {
        std::printf("%s: %zu files (%llu bytes) and %zu directories read back; ", Printable(argv[0]).c_str(), files,
                    static_cast<unsigned long long>(bytes), directories);
        if (result != 0 || differences != 0)
            std::printf("damage found\n");
        else if (hasSums)
            std::printf("tables, sizes and compressed streams are sound and every file matches %s\n",
                        Printable(sumsPath).c_str());
        else
            std::printf(
                "tables, sizes and compressed streams are sound (no %s beside it: compressed data altered "
                "into other valid data shows only against a checksum list or the source tree: verify "
                "ARCHIVE DIR)\n",
                Printable(sumsPath).c_str());
    }
    return differences == 0 && result == 0 ? 0 : 1;
}
