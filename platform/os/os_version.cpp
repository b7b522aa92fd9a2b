/*
 * Fills OsVersionInfo for Linux from uname: the system name, the kernel's version numbers, and a
 * release text to which the distribution's PRETTY_NAME from /etc/os-release is added when that
 * file has one.
 */
#include "platform/os/os_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/utsname.h>

// PRETTY_NAME of /etc/os-release without its quotes; empty when unknown.
static void ReadDistributionName(char* out, size_t size) {
    out[0] = '\0';
    FILE* file = std::fopen("/etc/os-release", "r");
    if (file == nullptr) return;
    char line[256];
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, "PRETTY_NAME=", 12) != 0) continue;
        const char* value = line + 12;
        if (*value == '"') ++value;
        // The %.95s cap keeps the copy within the 96 bytes OsGetVersionInfo passes; the trailing
        // newline and closing quote are trimmed next.
        std::snprintf(out, size, "%.95s", value);
        size_t n = std::strlen(out);
        while (n > 0 && (out[n - 1] == '\n' || out[n - 1] == '"')) out[--n] = '\0';
        break;
    }
    std::fclose(file);
}

void OsGetVersionInfo(OsVersionInfo* out) {
    std::memset(out, 0, sizeof *out);
    out->platformId = OS_PLATFORM_LINUX;
    utsname names;
    // When uname fails, only the platform id and the name Linux are set; the version numbers stay
    // 0 and the release text empty.
    if (uname(&names) != 0) {
        std::snprintf(out->systemName, sizeof out->systemName, "Linux");
        return;
    }
    std::snprintf(out->systemName, sizeof out->systemName, "%.31s", names.sysname);
    // A release reads "6.1.0-28-amd64": major, minor, then the patch level,
    // which stands in for the build number.
    std::sscanf(names.release, "%d.%d.%d", &out->majorVersion, &out->minorVersion, &out->buildNumber);
    char distribution[96];
    ReadDistributionName(distribution, sizeof distribution);
    // An empty distribution name leaves the kernel release alone; snprintf cuts the joined text to
    // the 128 bytes of servicePack.
    if (distribution[0])
        std::snprintf(out->servicePack, sizeof out->servicePack, "%s %s", names.release, distribution);
    else
        std::snprintf(out->servicePack, sizeof out->servicePack, "%s", names.release);
}
