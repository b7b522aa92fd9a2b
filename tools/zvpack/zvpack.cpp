// zvpack: packs a directory tree into a .ZVA archive, and lists, extracts and
// verifies archives through the framework's own reader.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "framework/file/archive.h"

namespace {

int Usage(void) {
    std::fprintf(stderr,
                 "usage: zvpack create [-v VERSION] [-s] DIR OUT.ZVA   pack a tree (-s: store, no compression)\n"
                 "       zvpack list ARCHIVE                           list members\n"
                 "       zvpack extract ARCHIVE DIR                    unpack into DIR\n"
                 "       zvpack verify ARCHIVE [DIR]                   read every member; compare with DIR\n");
    return 2;
}

int Create(int argc, char** argv) {
    PackOptions options = DefaultPackOptions();
    int i = 0;
    for (; i < argc && argv[i][0] == '-'; i++) {
        if (std::strcmp(argv[i], "-s") == 0) options.compress = 0;
        else if (std::strcmp(argv[i], "-v") == 0 && i + 1 < argc) options.version = std::atoi(argv[++i]);
        else return Usage();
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

// Every member below prefix ("" or "DIR\"), keyed by its "/"-separated path.
// Members of an archive are read whole through the reader.
int Walk(Archive* archive, const std::string& prefix, const std::string& shown, int readData,
         std::map<std::string, Member>* members) {
    FileInfo info;
    intptr_t search = FindFirstInArchive(archive, (prefix + "*").c_str(), &info);
    if (search == -1) return 0;
    int result = 0;
    do {
        if (std::strcmp(info.name, ".") == 0 || std::strcmp(info.name, "..") == 0) continue;
        std::string path = shown + info.name;
        Member& member = (*members)[path];
        member.directory = info.directory;
        if (info.directory) {
            if (Walk(archive, prefix + info.name + "\\", path + "/", readData, members) != 0) result = -1;
            continue;
        }
        if (!readData) {
            member.data.resize(info.sizeLow);
            continue;
        }
        ArchiveMember file = {};
        if (OpenArchiveMember(&file, archive, (prefix + info.name).c_str(), 0) != 0) {
            std::fprintf(stderr, "zvpack: cannot read %s\n", path.c_str());
            result = -1;
            continue;
        }
        member.data.resize(info.sizeLow);
        int got = member.data.empty() ? 0 : ReadArchiveMember(&file, member.data.data(), int(member.data.size()));
        CloseArchiveMember(&file);
        if (got != int(member.data.size())) {
            std::fprintf(stderr, "zvpack: short read of %s\n", path.c_str());
            result = -1;
        }
    } while (FindNextInArchive(search, &info) == 0);
    CloseArchiveSearch(search);
    return result;
}

int ReadArchive(const char* path, int readData, std::map<std::string, Member>* members) {
    Archive archive = {};
    if (OpenArchiveFile(&archive, path, nullptr) != 0) {
        std::fprintf(stderr, "zvpack: %s is not a readable archive\n", path);
        return -1;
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

int Extract(int argc, char** argv) {
    if (argc != 2) return Usage();
    std::map<std::string, Member> members;
    if (ReadArchive(argv[0], 1, &members) != 0) return 1;
    namespace fs = std::filesystem;
    for (const auto& [path, member] : members) {
        fs::path target = fs::path(argv[1]) / path;
        std::error_code code;
        fs::create_directories(member.directory ? target : target.parent_path(), code);
        if (member.directory) continue;
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(member.data.data()), std::streamsize(member.data.size()));
        if (!out) {
            std::fprintf(stderr, "zvpack: cannot write %s\n", target.c_str());
            return 1;
        }
    }
    return 0;
}

int Verify(int argc, char** argv) {
    if (argc != 1 && argc != 2) return Usage();
    std::map<std::string, Member> members;
    if (ReadArchive(argv[0], 1, &members) != 0) return 1;
    if (argc == 1) return 0;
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
    return differences == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (command == "create") return Create(argc - 2, argv + 2);
    if (command == "list") return List(argc - 2, argv + 2);
    if (command == "extract") return Extract(argc - 2, argv + 2);
    if (command == "verify") return Verify(argc - 2, argv + 2);
    return Usage();
}
