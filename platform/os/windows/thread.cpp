/*
 * Starts threads that run an OsThreadProc with one argument and returns its result when joined.
 * OsCreateThread allocates the record that the new thread reads its procedure from, and
 * OsJoinThread waits, collects the exit code, and frees both handle and record, so each thread
 * must be joined exactly once.
 */
#include "platform/os/thread.h"

#include <windows.h>
#include <cstdlib>

struct OsThread {
    HANDLE handle;
    OsThreadProc proc;
    void* argument;
};

static DWORD WINAPI ThreadStart(void* raw) {
    OsThread* thread = static_cast<OsThread*>(raw);
    // The procedure's return value becomes the thread's exit code, which OsJoinThread hands back.
    return thread->proc(thread->argument);
}

OsThread* OsCreateThread(OsThreadProc proc, void* argument) {
    OsThread* thread = static_cast<OsThread*>(std::calloc(1, sizeof(OsThread)));
    if (thread == nullptr) return nullptr;
    thread->proc = proc;
    thread->argument = argument;
    // The record is filled before the thread starts, since ThreadStart reads it right away.
    thread->handle = CreateThread(nullptr, 0, ThreadStart, thread, 0, nullptr);
    if (thread->handle == nullptr) {
        std::free(thread);
        return nullptr;
    }
    return thread;
}

unsigned int OsJoinThread(OsThread* thread) {
    if (thread == nullptr) return 0;
    // Waiting comes first, so the exit code read below is final rather than still-active.
    WaitForSingleObject(thread->handle, INFINITE);
    DWORD result = 0;
    GetExitCodeThread(thread->handle, &result);
    CloseHandle(thread->handle);
    std::free(thread);
    return result;
}

uint32_t OsCurrentThreadId(void) { return GetCurrentThreadId(); }
