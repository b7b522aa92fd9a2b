#include "framework/graphics/frame_rate.h"

#include "framework/core/frame_pacing.h"
#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "platform/os/clock.h"
#include "platform/os/sleep.h"
#include "zavik/zavik.h"

enum : int64_t { NANOSECONDS_PER_MILLISECOND = 1000000 };

void WaitForFrameDue(void) {
    // Whole milliseconds asleep, then the rest given up a time slice at a
    // time: a sleep can overshoot by a tick, the slices keep the frame close.
    for (;;) {
        int64_t delay = FramePacingDelay(&g_System.pacing, OsPerformanceCounter());
        if (delay <= 0) return;
        OsSleep((int)(delay / NANOSECONDS_PER_MILLISECOND));
    }
}

void MarkFramePresented(void) { FramePacingPresented(&g_System.pacing, OsPerformanceCounter()); }

int SetFrameRate(int framesPerSecond) {
    if (framesPerSecond < 0 || framesPerSecond > MAX_FRAME_RATE)
        return WriteLogFormat("フレームレート %d は 0 から %d の間ではありません\n", framesPerSecond, MAX_FRAME_RATE);
    g_System.pacing.rate = framesPerSecond;
    g_System.pacing.due = 0;
    return 0;
}

int GetFrameRate(void) { return g_System.pacing.rate; }

int GetFrameTime(void) { return g_System.pacing.frameMicroseconds; }
