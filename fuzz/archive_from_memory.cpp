// Archive images from arbitrary bytes: opening, listing every directory,
// reading and seeking every member and looking up paths stay inside the
// image, and the image comes back unchanged on failure and on close.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "framework/file/archive.h"

static void ReadMember(Archive* archive, const char* path) {
    ArchiveMember member = {};
    int offset = 0, size = 0;
    int found = FindArchiveMember(archive, path, &offset, &size);
    if (OpenArchiveMember(&member, archive, path, 0) != 0) return;
    if (found != 0) std::abort();
    unsigned char buffer[4096];
    int total = 0, n;
    while ((n = ReadArchiveMember(&member, buffer, sizeof buffer)) > 0) total += n;
    if (total != size || ArchiveMemberEof(&member) != -1) std::abort();
    SeekArchiveMember(&member, -7, 2);
    ReadArchiveMember(&member, buffer, 100);
    SeekArchiveMember(&member, size / 2, 0);
    ReadArchiveMember(&member, buffer, 3);
    CloseArchiveMember(&member);
}

// Lists a directory and everything below it; the reader refuses archives
// whose directories loop, and paths stop growing at 250 bytes, so the walk
// ends however deep a valid archive nests.
static void Walk(Archive* archive, const char* prefix) {
    char pattern[600];
    std::snprintf(pattern, sizeof pattern, "%s*", prefix);
    FileInfo info;
    intptr_t search = FindFirstInArchive(archive, pattern, &info);
    if (search == -1) return;
    do {
        // Names that a path cannot address (empty, or holding a separator)
        // would send the walk back to a directory it has already seen.
        if (info.name[0] == '\0' || std::strcmp(info.name, ".") == 0 || std::strcmp(info.name, "..") == 0 ||
            std::strpbrk(info.name, "\\/") != nullptr)
            continue;
        char path[600];
        int length = std::snprintf(path, sizeof path, "%s%s", prefix, info.name);
        if (length >= 250) continue;
        if (info.directory) {
            std::strcat(path, "\\");
            Walk(archive, path);
        } else {
            ReadMember(archive, path);
        }
    } while (FindNextInArchive(search, &info) == 0);
    CloseArchiveSearch(search);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    unsigned char* image = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(image, data, size);
    Archive archive = {};
    if (OpenArchiveFromMemory(&archive, image, int(size), nullptr) == 0) {
        Walk(&archive, "");
        for (const char* path : {"a", "SE\\TESTSOUND.WAV", "se/x/y", "..", ".", "\\", "*"}) ReadMember(&archive, path);
        intptr_t search = FindFirstInArchive(&archive, "?*\\..\\*.*", nullptr);
        if (search != -1) CloseArchiveSearch(search);
        CloseArchive(&archive);
    }
    if (std::memcmp(image, data, size) != 0) std::abort();
    std::free(image);
    return 0;
}
