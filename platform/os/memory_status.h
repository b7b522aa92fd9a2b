// Physical memory of the machine, in bytes.
#pragma once

#include <cstdint>

struct OsMemoryStatus {
    uint64_t totalPhysical;
    uint64_t availablePhysical;
};

void OsGetMemoryStatus(OsMemoryStatus* out);
