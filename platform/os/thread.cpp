/*
 * Wraps pthreads: OsCreateThread allocates a record whose result ThreadStart fills with proc's
 * return value, and OsJoinThread waits, reads that value and frees the record.
 */
#include "platform/os/thread.h"

#include <cstdlib>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

struct OsThread {
    pthread_t handle;
    OsThreadProc proc;
    void* argument;
    unsigned int result;
};

static void* ThreadStart(void* raw) {
    OsThread* thread = static_cast<OsThread*>(raw);
    // Written before the thread ends; pthread_join in OsJoinThread makes it visible to the joiner.
    thread->result = thread->proc(thread->argument);
    return nullptr;
}

OsThread* OsCreateThread(OsThreadProc proc, void* argument) {
    OsThread* thread = static_cast<OsThread*>(std::calloc(1, sizeof(OsThread)));
    if (thread == nullptr) return nullptr;
    thread->proc = proc;
    thread->argument = argument;
    if (pthread_create(&thread->handle, nullptr, ThreadStart, thread) != 0) {
        std::free(thread);
        return nullptr;
    }
    return thread;
}

unsigned int OsJoinThread(OsThread* thread) {
    if (thread == nullptr) return 0;
    pthread_join(thread->handle, nullptr);
    unsigned int result = thread->result;
    std::free(thread);
    return result;
}

uint32_t OsCurrentThreadId(void) {
    // Kept per thread after the first gettid syscall, so later calls make no system call; 0 means
    // not yet read.
    static thread_local uint32_t id = 0;
    if (id == 0) id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}
