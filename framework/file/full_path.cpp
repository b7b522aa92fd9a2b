/*
 * Turns the paths the program gives into full paths and into paths for the operating system,
 * walking them one character at a time so that a two-byte Shift-JIS character is never split or
 * read as a separator. MakeFullPath prefixes the working directory to a relative path and folds
 * ".", ".." and repeated separators with two helpers that grow and shrink the result in place.
 * ToOsPath only rewrites separators. PathCharLength is the step every walk uses, and it reads the
 * current text encoding on each call.
 */
#include "framework/file/full_path.h"

#include <cstring>

#include "framework/core/text_encoding.h"
#include "platform/os/file.h"
#include "zavik/zavik.h"

enum { WORKING_DIR_SIZE = 260 };

int IsPathSeparator(char c) { return c == '\\' || c == '/'; }

int IsShiftJisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

int PathCharLength(const char* text) {
    // No byte of a UTF-8 character is an ASCII byte, so each byte stands alone.
    if (GetTextEncoding() == ZV_ENCODING_UTF8) return 1;
    // Reading the second byte is in range even when the first is the last character: the
    // terminator 0 lies outside the trail range, so that lead byte counts as 1.
    unsigned char trail = static_cast<unsigned char>(text[1]);
    if (!IsShiftJisLead(static_cast<unsigned char>(text[0]))) return 1;
    return (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) ? 2 : 1;
}

int ToOsPath(const char* path, char* out, int size) {
    int i = 0;
    while (path[i] != '\0') {
        int step = PathCharLength(path + i);
        // One byte is always kept back for the terminator. With size 4, "abc" fits (the last step
        // gives 2+1=3<4) but "abcd" fails at its fourth byte (3+1>=4), leaving out empty.
        if (i + step >= size) {
            out[0] = '\0';
            return -1;
        }
        if (step == 1) {
            // Only single-byte characters are rewritten, so a Shift-JIS second byte equal to '\\'
            // stays as it is.
            out[i] = path[i] == '\\' ? '/' : path[i];
        } else {
            out[i] = path[i];
            out[i + 1] = path[i + 1];
        }
        i += step;
    }
    out[i] = '\0';
    return 0;
}

// Takes the last component off a full path; the root stays the root.
static int DropLastComponent(char* result, int length) {
    while (length > 0 && result[length - 1] != '/') --length;
    // Also drops the '/' before the component. "/a/b" (length 4) stops after the '/' at index 2,
    // then becomes "/a" (length 2); "/a" becomes the empty text, which stands for the root.
    if (length > 0) --length;
    result[length] = '\0';
    return length;
}

static int AppendComponent(char* result, int length, const char* component, int componentLength) {
    // The '/', the component and the terminator must fit in FULL_PATH_SIZE. At length 250, a
    // 4-byte component gives 255 chars and fits; a 5-byte one gives 256 and fails.
    if (length + 1 + componentLength >= FULL_PATH_SIZE) return -1;
    result[length] = '/';
    std::memcpy(result + length + 1, component, static_cast<size_t>(componentLength));
    length += 1 + componentLength;
    result[length] = '\0';
    return length;
}

int MakeFullPath(const char* path, char* out) {
    // Clearing out first means every failing return leaves it empty.
    out[0] = '\0';
    char working[WORKING_DIR_SIZE];
    // The working directory is read even for an absolute path.
    if (OsGetCurrentDirectory(working, WORKING_DIR_SIZE) != 0) return -1;

    // The result is built without a trailing separator, so the root is the
    // empty text until the end.
    char result[FULL_PATH_SIZE];
    int length = 0;
    result[0] = '\0';
    const char* rest = path;
    // A path starting with '\\' or '/' is absolute and starts from the root; any other path, and
    // null, starts from the working directory without its trailing '/'.
    if (path == nullptr || !IsPathSeparator(path[0])) {
        int workingLength = static_cast<int>(std::strlen(working));
        while (workingLength > 0 && working[workingLength - 1] == '/') --workingLength;
        // A working directory of 256 chars or more, trailing slashes dropped, cannot be a full
        // path.
        if (workingLength >= FULL_PATH_SIZE) return -1;
        std::memcpy(result, working, static_cast<size_t>(workingLength));
        length = workingLength;
        result[length] = '\0';
        if (path == nullptr) rest = "";
    }

    const char* cursor = rest;
    while (*cursor != '\0') {
        const char* start = cursor;
        while (*cursor != '\0' && !IsPathSeparator(*cursor)) cursor += PathCharLength(cursor);
        int componentLength = static_cast<int>(cursor - start);
        if (*cursor != '\0') ++cursor;
        // Empty components come from repeated or trailing separators and are skipped, which merges
        // them.
        if (componentLength == 0) continue;
        if (componentLength == 1 && start[0] == '.') continue;
        if (componentLength == 2 && start[0] == '.' && start[1] == '.') {
            // At the root, ".." leaves the result empty, so it never climbs above "/".
            length = DropLastComponent(result, length);
            continue;
        }
        length = AppendComponent(result, length, start, componentLength);
        if (length < 0) return -1;
    }

    // Everything folded away, or the path was "/" alone: the result is the root.
    if (length == 0) {
        result[0] = '/';
        result[1] = '\0';
        length = 1;
    }
    // Copies the terminator too.
    std::memcpy(out, result, static_cast<size_t>(length) + 1);
    return 0;
}
