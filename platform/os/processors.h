// The processors the calling thread may run on, and what a forked child
// must start again.
#pragma once

// Processors the calling thread may be scheduled on (its affinity: fewer
// than the machine has under taskset or a container's cpuset); at least 1.
int OsUsableProcessorCount(void);

// Runs handler in the child after every later fork(), before fork returns
// there. The child has only the thread that forked: a subsystem that keeps
// a thread of its own forgets it here and starts it again when needed.
void OsCallInForkedChild(void (*handler)(void));
