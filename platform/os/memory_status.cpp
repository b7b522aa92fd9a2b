#include "platform/os/memory_status.h"

#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>

void OsGetMemoryStatus(OsMemoryStatus* out) {
    std::memset(out, 0, sizeof *out);
    struct sysinfo info;
    if (sysinfo(&info) == 0) {
        out->totalPhysical = static_cast<uint64_t>(info.totalram) * info.mem_unit;
        out->availablePhysical = static_cast<uint64_t>(info.freeram) * info.mem_unit;
    }
    // MemAvailable counts reclaimable cache as free, which is what a program
    // can really have; prefer it where the kernel reports it.
    FILE* file = std::fopen("/proc/meminfo", "r");
    if (file == nullptr) return;
    char line[128];
    unsigned long long kilobytes = 0;
    while (std::fgets(line, sizeof line, file)) {
        if (std::sscanf(line, "MemAvailable: %llu kB", &kilobytes) == 1) {
            out->availablePhysical = kilobytes * 1024u;
            break;
        }
    }
    std::fclose(file);
}
