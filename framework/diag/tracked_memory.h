// The tracked allocator: every block of the framework carries a header that
// links it into one list, so leaks are dumped at shutdown and damaged headers
// are found.
#pragma once

void* TrackedAlloc(int size, const char* file, int line);
void* TrackedAllocZeroed(int size, const char* file, int line);
void* TrackedRealloc(void* pointer, int size, const char* file, int line);
void TrackedFree(void* pointer);
void DumpTrackedMemory(void);
int CheckTrackedMemory(void);
int WriteTrackedTotals(void);
