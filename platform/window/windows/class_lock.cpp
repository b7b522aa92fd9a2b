// Window classes on Windows are looked up inside the process: the SDL
// driver there records no display shared with other processes (see
// RecordScope), so no class is ever registered across processes.
#include "platform/window/window_internal.h"

int TakeClassLock(const char*) { return -1; }

void DropClassLock(int) {}

int ClassLockHeldElsewhere(const char*) { return 0; }
