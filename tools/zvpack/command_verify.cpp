// zvpack verify: every structural rule of the format checked, every member
// read back through the reader and, with a source tree, compared with it
// byte by byte, one member in memory at a time.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "archive_walk.h"
#include "commands.h"
#include "disk_tree.h"

namespace {

// Whether the file at source holds exactly the member's bytes.
int SameAsFile(Archive* archive, const WalkedMember& member, const std::string& source, int* same) {
    int fd = OpenRegularFile(source);
    if (fd < 0) {
        *same = 0;
        return 0;
    }
    std::vector<unsigned char> disk;
    *same = 1;
    int result = ReadWalkedMember(archive, member, [&](const unsigned char* bytes, size_t count) {
        disk.resize(count);
        size_t got = 0;
        while (*same && got < count) {
            ssize_t n = read(fd, disk.data() + got, count - got);
            if (n <= 0) *same = 0;
            else got += size_t(n);
        }
        if (*same && std::memcmp(bytes, disk.data(), count) != 0) *same = 0;
        return 0;
    });
    unsigned char extra;
    if (*same && read(fd, &extra, 1) != 0) *same = 0;
    close(fd);
    return result;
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
    int differences = 0;
    size_t files = 0, directories = 0;
    uint64_t bytes = 0;
    auto readBack = [](Archive* archive, const WalkedMember& member) {
        return member.directory ? 0 : ReadWalkedMember(archive, member, [](const unsigned char*, size_t) { return 0; });
    };
    auto visit = [&](Archive* archive, const WalkedMember& member) {
        member.directory ? directories++ : files++;
        bytes += member.size;
        if (argc == 1) return readBack(archive, member);
        auto found = onDisk.find(member.path);
        if (found == onDisk.end()) {
            std::printf("only in the archive: %s\n", Printable(member.path).c_str());
            differences++;
            return readBack(archive, member);
        }
        const PackEntry& entry = *found->second;
        onDisk.erase(found);
        int same = entry.directory == member.directory;
        if (same && !member.directory && SameAsFile(archive, member, entry.source, &same) != 0) return -1;
        if (!same) {
            std::printf("differs: %s\n", Printable(member.path).c_str());
            differences++;
        }
        return 0;
    };
    int result = WalkArchive(argv[0], 1, visit);
    if (result == -2) return 1;
    for (const auto& [path, entry] : onDisk) {
        std::printf("missing from the archive: %s\n", Printable(path).c_str());
        differences++;
    }
    if (argc == 1)
        std::printf("%s: %zu files (%llu bytes) and %zu directories read back; %s\n", Printable(argv[0]).c_str(), files,
                    static_cast<unsigned long long>(bytes), directories,
                    result == 0 ? "tables, sizes and compressed streams are sound (compressed data altered into "
                                  "other valid data shows only against the source tree: verify ARCHIVE DIR)"
                                : "damage found");
    return differences == 0 && result == 0 ? 0 : 1;
}
