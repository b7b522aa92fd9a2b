// Threads of the process: start, join and the 32-bit id of the caller.
#pragma once

#include <cstdint>

struct OsThread;
typedef unsigned int (*OsThreadProc)(void* argument);

// Starts proc(argument) on a new thread; null when the thread cannot start.
OsThread* OsCreateThread(OsThreadProc proc, void* argument);
// Waits for the thread to end, frees it and gives its return value.
unsigned int OsJoinThread(OsThread* thread);
// The kernel id of the calling thread (never 0, never 0xFFFFFFFF).
uint32_t OsCurrentThreadId(void);
