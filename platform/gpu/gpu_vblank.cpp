// The vertical-blank clock and the DirectDraw-like object that waits on it.
// The display gives no blank signal here, so blanks are ticks of the
// monotonic clock at the display's refresh rate.
#include <new>

#include "platform/gpu/gpu_internal.h"
#include "platform/window/display_modes.h"

// Counted by refs: GpuCreateDirectDraw7 starts it at 1, and GpuRelease deletes it when the count
// falls to 0. Initialized is set once by GpuDirectDrawInitialize, and every call after it requires
// that flag.
struct GpuDirectDraw {
    uint32_t refs;
    int initialized;
    OsWindow* window;
};

void GpuGetVerticalBlankClock(GpuVerticalBlankClock* clock) {
    // Blank 0 is the first reading of the clock in this process.
    static int64_t start = GpuMonotonicNanoseconds();
    OsDisplayMode mode;
    // A failed query or a refresh rate of 0 falls back to 60. At 60 Hz the period is 1000000000 /
    // 60 = 16666666 ns, truncated.
    int rate = OsEnumDisplaySettings(ENUM_CURRENT_SETTINGS, &mode) && mode.refreshRate > 0 ? mode.refreshRate : 60;
    clock->periodNanoseconds = 1000000000 / rate;
    clock->startNanoseconds = start;
}

int64_t GpuNextBlank(const GpuVerticalBlankClock* clock, int64_t now) {
    int64_t elapsed = now - clock->startNanoseconds;
    // Returns the number of the first blank after now. For example, 20 ms into a 60 Hz clock gives
    // 20000000 / 16666666 + 1 = 2, which is the blank at 33.3 ms. A time before the clock's start
    // gives blank 0.
    return elapsed < 0 ? 0 : elapsed / clock->periodNanoseconds + 1;
}

// At 60 Hz the blank lasts 16666666 / 20 = 833333 ns.
static int64_t BlankLength(const GpuVerticalBlankClock* clock) { return clock->periodNanoseconds / 20; }

GpuResult GpuCreateDirectDraw7(GpuDirectDraw** directDraw) {
    if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
    *directDraw = nullptr;
    if (GpuCurrentTestSettings()->refuseDirectDraw) return D3DERR_NOTAVAILABLE;
    // Value-initialized, so initialized is 0 and window is null until their own calls set them.
    GpuDirectDraw* made = new (std::nothrow) GpuDirectDraw{};
    if (made == nullptr) return GPU_E_OUTOFMEMORY;
    made->refs = 1;
    *directDraw = made;
    return DD_OK;
}

uint32_t GpuAddRef(GpuDirectDraw* object) { return object != nullptr ? ++object->refs : 0; }

uint32_t GpuRelease(GpuDirectDraw* object) {
    // A count that is already 0 frees nothing a second time.
    if (object == nullptr || object->refs == 0) return 0;
    uint32_t left = --object->refs;
    if (left == 0) delete object;
    return left;
}

GpuResult GpuDirectDrawInitialize(GpuDirectDraw* directDraw, const void* guid) {
    // Only a null guid is accepted, and a second call fails.
    if (directDraw == nullptr || guid != nullptr) return DDERR_INVALIDPARAMS;
    if (directDraw->initialized) return DDERR_ALREADYINITIALIZED;
    directDraw->initialized = 1;
    return DD_OK;
}

GpuResult GpuDirectDrawSetCooperativeLevel(GpuDirectDraw* directDraw, OsWindow* window, uint32_t flags) {
    if (directDraw == nullptr || flags == 0) return DDERR_INVALIDPARAMS;
    if (!directDraw->initialized) return DDERR_NOTINITIALIZED;
    directDraw->window = window;
    return DD_OK;
}

GpuResult GpuDirectDrawGetVerticalBlankStatus(GpuDirectDraw* directDraw, int* inVerticalBlank) {
    if (directDraw == nullptr || inVerticalBlank == nullptr) return DDERR_INVALIDPARAMS;
    if (!directDraw->initialized) return DDERR_NOTINITIALIZED;
    GpuVerticalBlankClock clock;
    GpuGetVerticalBlankClock(&clock);
    int64_t elapsed = GpuMonotonicNanoseconds() - clock.startNanoseconds;
    *inVerticalBlank = elapsed % clock.periodNanoseconds < BlankLength(&clock) ? 1 : 0;
    return DD_OK;
}

GpuResult GpuDirectDrawWaitForVerticalBlank(GpuDirectDraw* directDraw, uint32_t flags, void*) {
    if (directDraw == nullptr || (flags != DDWAITVB_BLOCKBEGIN && flags != DDWAITVB_BLOCKEND)) {
        return DDERR_INVALIDPARAMS;
    }
    if (!directDraw->initialized) return DDERR_NOTINITIALIZED;
    GpuVerticalBlankClock clock;
    GpuGetVerticalBlankClock(&clock);
    int64_t now = GpuMonotonicNanoseconds();
    int64_t next = clock.startNanoseconds + GpuNextBlank(&clock, now) * clock.periodNanoseconds;
    if (flags == DDWAITVB_BLOCKEND) {
        // The end of the blank we are in, else of the next one.
        int64_t currentEnd = next - clock.periodNanoseconds + BlankLength(&clock);
        // For example, at 60 Hz and 17 ms in, next is 33.33 ms and currentEnd is 16.67 + 0.83 =
        // 17.5 ms. We are still in that blank, so the wait ends at 17.5 ms. At 20 ms in, the wait
        // ends at 33.33 + 0.83 ms.
        next = now < currentEnd ? currentEnd : next + BlankLength(&clock);
    }
    GpuSleepUntil(next);
    return DD_OK;
}
