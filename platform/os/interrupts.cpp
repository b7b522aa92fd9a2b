#include "platform/os/interrupts.h"

#include <pthread.h>
#include <signal.h>

#include <initializer_list>

namespace {

void (*g_stop)(void);
// The mask before OsHoldInterrupts, put back by OsReleaseInterrupts.
sigset_t g_beforeHold;

const int STOPPING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Only async-signal-safe calls: the tool's stop, then dying of the signal as
// if it had not been caught, so the parent sees why.
void Stop(int signal) {
    if (g_stop != nullptr) g_stop();
    ::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void OsWatchInterrupts(void (*stop)(void)) {
    g_stop = stop;
    for (int signal : STOPPING_SIGNALS) ::signal(signal, Stop);
    OsIgnoreFileSizeLimit();
}

void OsHoldInterrupts(void) {
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : STOPPING_SIGNALS) sigaddset(&stops, signal);
    pthread_sigmask(SIG_BLOCK, &stops, &g_beforeHold);
}

void OsReleaseInterrupts(void) { pthread_sigmask(SIG_SETMASK, &g_beforeHold, nullptr); }

void OsIgnoreFileSizeLimit(void) { signal(SIGXFSZ, SIG_IGN); }
