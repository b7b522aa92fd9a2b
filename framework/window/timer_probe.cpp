#include "framework/core/system_state.h"
#include "framework/window/timer_probe.h"

#include "framework/core/timing.h"
#include "framework/diag/log.h"
#include "framework/window/message_pump.h"
#include "platform/os/clock.h"

// Some systems advance the performance counter in coarse steps. Counting how
// often each source changes over the same stretch of time shows which one is
// finer; the probe ends early once either has changed 60 times.
static void CompareTimerSources(void) {
    WriteLog("タイマーの精度を検査します\n");
    uint32_t lastMm = OsMultimediaTime();
    int64_t lastPc = OsPerformanceCounter();
    uint32_t start = OsMultimediaTime();
    int mmChanges = 0, pcChanges = 0;

    int pump = PumpMessagesBody();
    while (pump == 0 && mmChanges < 60 && pcChanges < 60 && OsMultimediaTime() - start < 1000) {
        int64_t pc = OsPerformanceCounter();
        if (pc != lastPc) {
            ++pcChanges;
            lastPc = pc;
        }
        uint32_t mm = OsMultimediaTime();
        if (mm != lastMm) {
            ++mmChanges;
            lastMm = mm;
        }
        pump = PumpMessagesBody();
    }

    WriteLogFormat("精度結果 更新回数 マルチメディアタイマー：%d  パフォーマンスカウンター：%d", mmChanges, pcChanges);
    WriteLog(" ");
    if (mmChanges > pcChanges) {
        WriteLogFormat("マルチメディアタイマーを使用します タイマー分解能 : %d.00 ms ",
                       static_cast<int>(g_System.timerMinimumPeriod));
        g_System.performanceCounterAvailable = 0;
    } else {
        WriteLogFormat("パフォーマンスカウンターを使用します タイマー分解能 : %lf KHz ",
                       static_cast<double>(g_System.performanceFrequency) * 0.001);
    }
    // Left open: the next log text continues after this blank.
    WriteLog(" ");
}

int ProbeTimerPrecision(void) {
    g_System.performanceFrequency = OsPerformanceFrequency();
    g_System.performanceCounterAvailable = g_System.performanceFrequency != 0 ? 1 : 0;

    uint32_t minimumPeriod = 0, maximumPeriod = 0;
    OsMultimediaTimerCaps(&minimumPeriod, &maximumPeriod);
    g_System.timerMinimumPeriod = minimumPeriod;
    OsBeginTimerPeriod(minimumPeriod);

    if (g_System.performanceCounterAvailable) CompareTimerSources();
    return 0;
}
