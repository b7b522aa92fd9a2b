// The monotonic clock the vertical blanks tick on, and the sleep until a
// time of it. Kept apart from the rest of the device's declarations, whose
// Direct3D and GDI names the Windows form's system headers define too.
#pragma once

#include <cstdint>

int64_t GpuMonotonicNanoseconds(void);
// Sleeps until the monotonic clock reads at least the time.
void GpuSleepUntil(int64_t nanoseconds);
