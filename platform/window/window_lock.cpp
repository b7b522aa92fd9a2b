// The window system's lock: re-entrant, and usable before anything started.
#include <pthread.h>

#include "platform/window/window_internal.h"

static pthread_mutex_t s_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

void WindowSystemLock(void) { pthread_mutex_lock(&s_lock); }
void WindowSystemUnlock(void) { pthread_mutex_unlock(&s_lock); }
