#include "framework/diag/fatal_exit.h"

#include <cstdarg>

#include "framework/core/framework_lock.h"
#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "platform/os/process.h"

// Set once the exit has begun: a step of the shutdown sequence that fails
// fatally itself must not start the sequence again.
static int g_fatalExitRunning;
static void (*g_fatalExitShutdown)(void);

void SetFatalExitShutdown(void (*shutdown)(void)) { g_fatalExitShutdown = shutdown; }

void FatalExit(const char* text) {
    WriteLog(text);
    WriteLog("\n");
    if (!g_fatalExitRunning) {
        g_fatalExitRunning = 1;
        // The lock is not taken: the failing thread may hold it already.
        if ((g_System.started || g_System.starting) && g_fatalExitShutdown) g_fatalExitShutdown();
        if (g_System.lock.created) DestroyFrameworkLock();
    }
    OsExitProcess(-1);
}

void FatalExitFormat(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    FormatLogText(buffer, sizeof buffer, format, args);
    va_end(args);
    FatalExit(buffer);
}
