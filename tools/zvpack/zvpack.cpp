// zvpack: packs a directory tree into a .ZVA archive, and lists, extracts and
// verifies archives through the framework's own reader.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "block_encoder.h"
#include "framework/file/archive.h"
#include "framework/file/archive_name.h"

namespace {

void PrintUsage(FILE* out) {
    std::fprintf(out,
                 "usage: zvpack create [-v VERSION] [-s|-1] [-j THREADS] DIR OUT.ZVA\n"
                 "                                                     pack a tree (-v: format version 0 to 3,\n"
                 "                                                     3 by default; -s: store, no compression;\n"
                 "                                                     -1: fast level; -j: threads, all cores by default)\n"
                 "       zvpack list ARCHIVE                           list members\n"
                 "       zvpack extract ARCHIVE DIR                    unpack into DIR\n"
                 "       zvpack verify ARCHIVE [DIR]                   read every member; compare with DIR\n"
                 "       zvpack --help                                 show this text\n");
}

// Wrong arguments: the usage on standard error, exit code 2.
int Usage(void) {
    PrintUsage(stderr);
    return 2;
}

int Create(int argc, char** argv) {
    PackOptions options = DefaultPackOptions();
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (std::strcmp(argv[i], "-s") == 0) options.compress = 0;
        else if (std::strcmp(argv[i], "-1") == 0) options.level = BLOCK_ENCODE_FAST;
        else if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc) options.threads = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "-v") == 0 && i + 1 < argc) options.version = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "zvpack: unknown option or missing value: %s\n", argv[i]);
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    std::vector<PackEntry> entries;
    std::vector<unsigned char> image;
    std::string error;
    if (CollectDirectory(argv[i], &entries, &error) != 0 || BuildArchive(entries, options, &image, &error) != 0) {
        std::fprintf(stderr, "zvpack: %s\n", error.c_str());
        return 1;
    }
    std::ofstream out(argv[i + 1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    if (!out) {
        std::fprintf(stderr, "zvpack: cannot write %s\n", argv[i + 1]);
        return 1;
    }
    return 0;
}

struct Member {
    int directory;
    std::vector<unsigned char> data;
};

// Why a member's name cannot become a name in a directory (of the disk or of
// a path through the reader), or null when it can. A "\" is allowed only as
// the second byte of a two-byte character; "/" never, since the disk would
// take it as a separator whatever came before it.
const char* RefusedName(const char* name) {
    if (name[0] == 0) return "empty name";
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return "name is a directory step";
    if (std::strchr(name, '/') != nullptr) return "name holds \"/\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    for (size_t i = 0; p[i] != 0; i++) {
        if (IsShiftJisLeadByte(p[i]) && p[i + 1] != 0) i++;
        else if (p[i] == '\\') return "name holds \"\\\"";
    }
    ArchiveSearchName key;
    if (MakeArchiveSearchName(name, &key) != int(std::strlen(name))) return "name too long";
    return nullptr;
}

// Every member below prefix ("" or "DIR\"), keyed by its "/"-separated path.
// Members of an archive are read whole through the reader. A member that
// cannot be addressed or read, and a directory that cannot be walked, is
// reported by name and makes the result -1; the others are still collected.
int Walk(Archive* archive, const std::string& prefix, const std::string& shown, int readData,
         std::map<std::string, Member>* members) {
    FileInfo info;
    intptr_t search = FindFirstInArchive(archive, (prefix + "*").c_str(), &info);
    if (search == -1) {
        std::fprintf(stderr, "zvpack: cannot walk the directory %s\n", shown.empty() ? "/" : shown.c_str());
        return -1;
    }
    int result = 0;
    // The listing starts with "." and, below the root, ".."; records with
    // those names come after them and are refused like other bad names.
    int steps = prefix.empty() ? 1 : 2;
    std::set<std::string> searchNames;
    do {
        if (steps > 0) {
            steps--;
            continue;
        }
        std::string path = shown + info.name;
        const char* refused = RefusedName(info.name);
        ArchiveSearchName key;
        if (refused == nullptr) {
            MakeArchiveSearchName(info.name, &key);
            std::string form(info.directory ? "d" : "f");
            form.append(reinterpret_cast<const char*>(key.name), size_t(key.units) * 4);
            // A lookup finds the first record of a search name; later ones
            // would read its data.
            if (!searchNames.insert(form).second) refused = "an earlier member has the same search name";
        }
        if (refused != nullptr) {
            std::fprintf(stderr, "zvpack: refused \"%s\": %s\n", path.c_str(), refused);
            result = -1;
            continue;
        }
        if (info.directory) {
            (*members)[path].directory = 1;
            if (Walk(archive, prefix + info.name + "\\", path + "/", readData, members) != 0) result = -1;
            continue;
        }
        Member& member = (*members)[path];
        member.directory = 0;
        member.data.resize(info.sizeLow);
        if (!readData) continue;
        ArchiveMember file = {};
        if (OpenArchiveMember(&file, archive, (prefix + info.name).c_str(), 0) != 0) {
            std::fprintf(stderr, "zvpack: cannot read %s\n", path.c_str());
            members->erase(path);
            result = -1;
            continue;
        }
        int got = member.data.empty() ? 0 : ReadArchiveMember(&file, member.data.data(), int(member.data.size()));
        CloseArchiveMember(&file);
        if (got != int(member.data.size())) {
            std::fprintf(stderr, "zvpack: short read of %s\n", path.c_str());
            members->erase(path);
            result = -1;
        }
    } while (FindNextInArchive(search, &info) == 0);
    CloseArchiveSearch(search);
    return result;
}

// -2 when the archive does not open, -1 when some of its members could not
// be collected (the others are in members), else 0.
int ReadArchive(const char* path, int readData, std::map<std::string, Member>* members) {
    Archive archive = {};
    struct stat file;
    if (stat(path, &file) != 0) {
        std::fprintf(stderr, "zvpack: cannot open %s: %s\n", path, std::strerror(errno));
        return -2;
    }
    if (OpenArchiveFile(&archive, path, nullptr) != 0) {
        std::fprintf(stderr, "zvpack: %s is not a readable archive\n", path);
        return -2;
    }
    int result = Walk(&archive, "", "", readData, members);
    CloseArchive(&archive);
    return result;
}

int List(int argc, char** argv) {
    if (argc != 1) return Usage();
    std::map<std::string, Member> members;
    int result = ReadArchive(argv[0], 0, &members);
    for (const auto& [path, member] : members) {
        if (member.directory) std::printf("%12s  %s/\n", "<dir>", path.c_str());
        else std::printf("%12zu  %s\n", member.data.size(), path.c_str());
    }
    return result == 0 ? 0 : 1;
}

// Opens (creating when asked) the directory name inside the directory at
// parent without following a symbolic link, so nothing is written through a
// link already in the destination. The new descriptor, or -1.
int OpenChildDirectory(int parent, const char* name, int create) {
    if (create && mkdirat(parent, name, 0755) != 0 && errno != EEXIST) return -1;
    return openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Writes a new file name inside the directory at parent. An existing regular
// file is replaced (not written through, in case it is linked elsewhere);
// anything else in its place - a link, a directory - refuses the member.
int WriteChildFile(int parent, const char* name, const std::vector<unsigned char>& data) {
    int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(parent, name, flags, 0644);
    struct stat existing;
    if (fd < 0 && errno == EEXIST && fstatat(parent, name, &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(existing.st_mode) && unlinkat(parent, name, 0) == 0)
        fd = openat(parent, name, flags, 0644);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    return close(fd) == 0 && done == data.size() ? 0 : -1;
}

// Stores one member below the destination directory at destination. Its
// path holds only names RefusedName let through, so every step stays below
// the destination as long as no step is a link, which the opens refuse.
int ExtractMember(int destination, const std::string& path, const Member& member) {
    int parent = dup(destination);
    size_t start = 0;
    for (;;) {
        size_t end = path.find('/', start);
        std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos && !member.directory) {
            int result = WriteChildFile(parent, name.c_str(), member.data);
            close(parent);
            return result;
        }
        int child = OpenChildDirectory(parent, name.c_str(), 1);
        close(parent);
        if (child < 0) return -1;
        if (end == std::string::npos) {
            close(child);
            return 0;
        }
        parent = child;
        start = end + 1;
    }
}

int Extract(int argc, char** argv) {
    if (argc != 2) return Usage();
    std::map<std::string, Member> members;
    int result = ReadArchive(argv[0], 1, &members);
    if (result == -2) return 1;
    std::error_code code;
    std::filesystem::create_directories(argv[1], code);
    int destination = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (destination < 0) {
        std::fprintf(stderr, "zvpack: cannot open the directory %s\n", argv[1]);
        return 1;
    }
    for (const auto& [path, member] : members) {
        if (ExtractMember(destination, path, member) != 0) {
            std::fprintf(stderr, "zvpack: refused \"%s\": cannot write it below %s without leaving it (%s)\n",
                         path.c_str(), argv[1], std::strerror(errno));
            result = -1;
        }
    }
    close(destination);
    return result == 0 ? 0 : 1;
}

int Verify(int argc, char** argv) {
    if (argc != 1 && argc != 2) return Usage();
    std::map<std::string, Member> members;
    int result = ReadArchive(argv[0], 1, &members);
    if (argc == 1 || result == -2) return result == 0 ? 0 : 1;
    std::vector<PackEntry> entries;
    std::string error;
    if (CollectDirectory(argv[1], &entries, &error) != 0) {
        std::fprintf(stderr, "zvpack: %s\n", error.c_str());
        return 1;
    }
    int differences = 0;
    for (const PackEntry& entry : entries) {
        auto it = members.find(entry.path);
        if (it == members.end()) {
            std::printf("missing from the archive: %s\n", entry.path.c_str());
            differences++;
        } else if (it->second.directory != entry.directory || it->second.data != entry.data) {
            std::printf("differs: %s\n", entry.path.c_str());
            differences++;
        }
    }
    std::map<std::string, int> onDisk;
    for (const PackEntry& entry : entries) onDisk[entry.path] = 1;
    for (const auto& [path, member] : members)
        if (!onDisk.count(path)) {
            std::printf("only in the archive: %s\n", path.c_str());
            differences++;
        }
    return differences == 0 && result == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        PrintUsage(stdout);
        return 0;
    }
    if (command == "create") return Create(argc - 2, argv + 2);
    if (command == "list") return List(argc - 2, argv + 2);
    if (command == "extract") return Extract(argc - 2, argv + 2);
    if (command == "verify") return Verify(argc - 2, argv + 2);
    std::fprintf(stderr, "zvpack: unknown command \"%s\"\n", argv[1]);
    return Usage();
}
