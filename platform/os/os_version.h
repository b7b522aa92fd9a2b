// What operating system runs the program, in the shape of a version record:
// a system name, a platform id, version numbers, a build number and a text
// that describes the installed release.
#pragma once

enum {
    OS_PLATFORM_WIN32S = 0,
    OS_PLATFORM_WIN32_WINDOWS = 1,
    OS_PLATFORM_WIN32_NT = 2,
    OS_PLATFORM_LINUX = 3,
};

struct OsVersionInfo {
    char systemName[32];     // "Linux"
    int platformId;
    int majorVersion;
    int minorVersion;
    int buildNumber;
    char servicePack[128];   // kernel release and distribution name
};

void OsGetVersionInfo(OsVersionInfo* out);
