// Full paths from arbitrary bytes: the result always fits its buffer, starts
// at the root and holds no empty, "." or ".." component.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/file/full_path.h"

// Walks the components after the leading '/', stepping by PathCharLength rather than byte by byte,
// and aborts on an empty, "." or ".." component or a trailing separator.
static void CheckFullPath(const char* full) {
    // strnlen stops at FULL_PATH_SIZE, so a result with no terminator inside the buffer shows up
    // as a length that is too long.
    size_t length = strnlen(full, FULL_PATH_SIZE);
    if (length >= FULL_PATH_SIZE || full[0] != '/') std::abort();
    // "/" alone is the root and has no components to check.
    if (length == 1) return;
    const char* cursor = full + 1;
    while (*cursor != '\0') {
        const char* start = cursor;
        while (*cursor != '\0' && *cursor != '/') {
            cursor += PathCharLength(cursor);
        }
        size_t componentLength = static_cast<size_t>(cursor - start);
        if (componentLength == 0) std::abort();
        if (componentLength == 1 && start[0] == '.') std::abort();
        if (componentLength == 2 && start[0] == '.' && start[1] == '.') std::abort();
        if (*cursor == '/') ++cursor;
        // For "/a/", the final '/' is consumed and the string ends, leaving an empty last
        // component.
        if (*cursor == '\0' && cursor[-1] == '/') std::abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One extra byte for the terminator; an embedded NUL just ends the string early.
    char* path = static_cast<char*>(std::malloc(size + 1));
    if (path == nullptr) return 0;
    std::memcpy(path, data, size);
    path[size] = '\0';
    char full[FULL_PATH_SIZE];
    if (MakeFullPath(path, full) == 0) {
        CheckFullPath(full);
    } else if (full[0] != '\0') {
        std::abort();
    }
    std::free(path);
    return 0;
}
