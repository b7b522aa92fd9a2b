#include "interrupt.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

char partial[PATH_MAX];
volatile std::sig_atomic_t hasPartial = 0;
char companion[PATH_MAX];
volatile std::sig_atomic_t hasCompanion = 0;

// Only async-signal-safe calls: remove the files, then die of the signal as
// if it had not been caught, so the parent sees why.
void Stop(int signal) {
    if (hasPartial) unlink(partial);
    if (hasCompanion) unlink(companion);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void WatchInterrupts(void) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, Stop);
    // Past a file-size limit a write then fails with EFBIG, which is reported
    // and cleaned up like any other write failure, instead of killing zvpack
    // with its temporary file left behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

void SetPartialFile(const char* path) {
    hasPartial = 0;
    if (path == nullptr || std::strlen(path) >= sizeof partial) return;
    std::strcpy(partial, path);
    hasPartial = 1;
}

void SetPartialCompanion(const char* path) {
    hasCompanion = 0;
    if (path == nullptr || std::strlen(path) >= sizeof companion) return;
    std::strcpy(companion, path);
    hasCompanion = 1;
}
