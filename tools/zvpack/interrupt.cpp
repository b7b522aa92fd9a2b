#include "interrupt.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <initializer_list>
#include <unistd.h>

namespace {

char partial[PATH_MAX];
volatile std::sig_atomic_t hasPartial = 0;

// Only async-signal-safe calls: remove the file, then die of the signal as if
// it had not been caught, so the parent sees why.
void Stop(int signal) {
    if (hasPartial) unlink(partial);
    std::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace

void WatchInterrupts(void) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, Stop);
}

void SetPartialFile(const char* path) {
    hasPartial = 0;
    if (path == nullptr || std::strlen(path) >= sizeof partial) return;
    std::strcpy(partial, path);
    hasPartial = 1;
}
