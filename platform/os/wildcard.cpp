#include "platform/os/directory.h"

#include <cstring>

static char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Greedy match with one remembered star: on a mismatch the last star takes
// one more byte, which is enough for "*" and "?" (linear in practice,
// quadratic at worst).
int OsMatchWildcard(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0) return 1;
    const char* p = pattern;
    const char* n = name;
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*n != '\0') {
        if (*p == '*') {
            while (*p == '*') ++p;
            if (*p == '\0') return 1;
            starPattern = p;
            starName = n;
        } else if (*p != '\0' && (*p == '?' || LowerAscii(*p) == LowerAscii(*n))) {
            ++p;
            ++n;
        } else if (starPattern != nullptr) {
            p = starPattern;
            n = ++starName;
        } else {
            return 0;
        }
    }
    while (*p == '*') ++p;
    return *p == '\0' ? 1 : 0;
}
