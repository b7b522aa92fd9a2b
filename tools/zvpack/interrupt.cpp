#include "interrupt.h"

#include <csignal>
#include <cstring>

#include "platform/os/disk_entry.h"
#include "platform/os/interrupts.h"

namespace {

// Room for the longest path a system takes.
char partial[4096];
volatile std::sig_atomic_t hasPartial = 0;
char companion[4096];
volatile std::sig_atomic_t hasCompanion = 0;

// Runs where the interrupt is caught (a signal handler on Linux): removes
// the files and nothing else.
void RemovePartialFiles(void) {
    if (hasPartial) OsRemoveEntry(partial);
    if (hasCompanion) OsRemoveEntry(companion);
}

}  // namespace

void WatchInterrupts(void) { OsWatchInterrupts(RemovePartialFiles); }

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
