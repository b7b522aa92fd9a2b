/*
 * Looks for a held archive along a path by turning the path into a full path and trying, at each
 * '/' after the root, the directory prefix with ".ZVA" and then ".zva" appended. It asks the
 * operating system whether that file is held elsewhere, using the '/'-separated form that ToOsPath
 * makes, and stops at the first match.
 */
#include "framework/file/held_archive.h"

#include <cstring>
#include <initializer_list>

#include "framework/file/full_path.h"
#include "platform/os/file.h"

int FindHeldArchive(const char* path, char* heldPath) {
    char full[FULL_PATH_SIZE];
    if (path == nullptr || MakeFullPath(path, full) != 0) return 0;
    // The directory levels below the root; the file name itself is never one.
    for (int end = 1; full[end] != '\0'; end += PathCharLength(full + end)) {
        if (full[end] != '/') continue;
        for (const char* extension : {".ZVA", ".zva"}) {
            // heldPath is written for each candidate, so it holds the last one tried even when 0
            // is returned.
            std::memcpy(heldPath, full, size_t(end));
            std::strcpy(heldPath + end, extension);
            // The longest candidate is 254 chars plus a 4-char extension and the terminator, so
            // the conversion cannot run out of room.
            char osPath[FULL_PATH_SIZE + 8];
            if (ToOsPath(heldPath, osPath, int(sizeof osPath)) == 0 && OsFileHeldElsewhere(osPath)) return 1;
        }
    }
    return 0;
}
