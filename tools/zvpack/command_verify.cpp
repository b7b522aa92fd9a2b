// zvpack verify: every structural rule of the format checked, every member
// read back in bounded pieces and, with a source tree, compared with it
// byte by byte. When the archive's checksum
// list (ARCHIVE.sums) is beside it, every file member's size and CRC-32 are
// compared with it as well: that shows compressed data altered into other
// valid data, which the structure cannot.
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
    OsFile* file = OpenRegularFile(source);
    std::vector<unsigned char> disk;
    *same = file != nullptr;
    *crc = 0;
    int result = ReadWalkedMember(archive, member, [&](const unsigned char* bytes, size_t count) {
        *crc = MemberCrc(*crc, bytes, count);
        disk.resize(count);
        if (*same && OsReadFile(file, disk.data(), int64_t(count)) != int64_t(count)) *same = 0;
        if (*same && std::memcmp(bytes, disk.data(), count) != 0) *same = 0;
        return 0;
    });
    unsigned char extra;
    if (*same && OsReadFile(file, &extra, 1) != 0) *same = 0;
    if (file != nullptr) OsCloseFile(file);
    return result;
}

}  // namespace

int VerifyCommand(int argc, char** argv) {
    if (argc != 1 && argc != 2) return Usage();
    std::vector<PackEntry> entries;
    std::map<std::string, const PackEntry*> onDisk;
    if (argc == 2) {
        std::string error;
        if (CollectDirectory(argv[1], &entries, &error, 0) != 0) {
            std::fprintf(stderr, "zvpack: %s\n", Printable(error).c_str());
            return 1;
        }
        for (const PackEntry& entry : entries) onDisk[entry.path] = &entry;
    }
    const std::string sumsPath = SumsPathFor(argv[0]);
    SumsCheck sums = {};
    int differences = 0;
    size_t files = 0, directories = 0;
    uint64_t bytes = 0;
    auto report = [&](const char* what, const std::string& path) {
        std::printf("%s: %s\n", what, Printable(path).c_str());
        differences++;
    };
    // The list, bounded by the members the archive holds, once it is open.
    auto opened = [&](uint32_t members) { return LoadSumsCheck(sumsPath, members, &sums); };
    // The member's CRC-32 against the list, when there is one.
    auto checkSum = [&](const WalkedMember& member, uint32_t crc) {
        if (!sums.present) return;
        SumVerdict verdict = CheckMemberSum(&sums, member.path, member.size, crc);
        if (verdict == SUM_NOT_LISTED) report(("not in " + Printable(sumsPath)).c_str(), member.path);
        if (verdict == SUM_DIFFERS) report("checksum differs", member.path);
    };
    auto readBack = [&](Archive* archive, const WalkedMember& member) {
        if (member.directory) return 0;
        uint32_t crc = 0;
        int result = ReadWalkedMember(archive, member, [&](const unsigned char* piece, size_t count) {
            crc = MemberCrc(crc, piece, count);
            return 0;
        });
        if (result == 0) checkSum(member, crc);
        else ForgetMemberSum(&sums, member.path);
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
            if (SameAsFile(archive, member, entry.source, &same, &crc) != 0) {
                ForgetMemberSum(&sums, member.path);
                return -1;
            }
            checkSum(member, crc);
        } else if (!member.directory && readBack(archive, member) != 0) {
            return -1;
        }
        if (!same) report("differs", member.path);
        return 0;
    };
    int result = WalkArchive(argv[0], visit, opened);
    if (result == -2) return 1;
    for (const auto& [path, entry] : onDisk) report("missing from the archive", path);
    for (const auto& [path, sum] : sums.listed)
        report(("in " + Printable(sumsPath) + " but not in the archive").c_str(), path);
    if (argc == 1) {
        std::printf("%s: %zu files (%llu bytes) and %zu directories read back; ", Printable(argv[0]).c_str(), files,
                    static_cast<unsigned long long>(bytes), directories);
        if (result == 0 && SumsBelongElsewhere(sums))
            std::printf("tables, sizes and compressed streams are sound, but %s lists other files or sizes and "
                        "matches none: it belongs to another archive\n",
                        Printable(sumsPath).c_str());
        else if (result != 0 || differences != 0)
            std::printf("damage found\n");
        else if (sums.present)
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
