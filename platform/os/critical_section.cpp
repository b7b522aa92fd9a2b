/*
 * Wraps a recursive pthread mutex in a heap block, so the thread that holds it can lock it again.
 * Each lock needs a matching unlock before another thread gets in.
 */
#include "platform/os/critical_section.h"

#include <cstdlib>
#include <pthread.h>

struct OsCriticalSection {
    pthread_mutex_t mutex;
};

OsCriticalSection* OsCreateCriticalSection(void) {
    OsCriticalSection* section = static_cast<OsCriticalSection*>(std::calloc(1, sizeof(OsCriticalSection)));
    if (section == nullptr) return nullptr;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // The recursive type is what lets the owner enter again without deadlocking itself.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    return section;
}

void OsDeleteCriticalSection(OsCriticalSection* section) {
    if (section == nullptr) return;
    pthread_mutex_destroy(&section->mutex);
    std::free(section);
}

// There is no null check here, unlike in delete, so the section must come from a successful
// create.
void OsEnterCriticalSection(OsCriticalSection* section) { pthread_mutex_lock(&section->mutex); }

void OsLeaveCriticalSection(OsCriticalSection* section) { pthread_mutex_unlock(&section->mutex); }
