#include "platform/os/processors.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

int OsUsableProcessorCount(void) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        int count = CPU_COUNT(&set);
        return count > 0 ? count : 1;
    }
    // More processors than a cpu_set_t holds: the affinity cannot be read
    // this way, and all of them are taken as usable.
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? (int)online : 1;
}

void OsCallInForkedChild(void (*handler)(void)) { pthread_atfork(nullptr, nullptr, handler); }
