// The few POSIX calls the shared tests make that the Windows runtime names
// otherwise. The Windows build of the tests includes this first in every file.
#pragma once

#include <cstdlib>
#include <direct.h>

inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name) != nullptr) return 0;
    return _putenv_s(name, value);
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
inline int mkdir(const char* path, int) { return _mkdir(path); }
