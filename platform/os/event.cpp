/*
 * Builds manual-reset events from a mutex, a condition variable and a signalled flag that is read
 * and written only under the mutex. Set wakes every waiter by broadcast and leaves the flag up, so
 * later waits return at once until Reset clears it.
 */
#include "platform/os/event.h"

#include <cerrno>
#include <cstdlib>
#include <pthread.h>
#include <time.h>

struct OsEvent {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    int signalled;
};

OsEvent* OsCreateEvent(int initiallySignalled) {
    OsEvent* event = static_cast<OsEvent*>(std::calloc(1, sizeof(OsEvent)));
    if (event == nullptr) return nullptr;
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    // Timed waits run on the monotonic clock so that a change of the wall
    // clock cannot stretch or cut them.
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_mutex_init(&event->mutex, nullptr);
    pthread_cond_init(&event->cond, &attr);
    pthread_condattr_destroy(&attr);
    event->signalled = initiallySignalled ? 1 : 0;
    return event;
}

void OsCloseEvent(OsEvent* event) {
    if (event == nullptr) return;
    pthread_cond_destroy(&event->cond);
    pthread_mutex_destroy(&event->mutex);
    std::free(event);
}

void OsSetEvent(OsEvent* event) {
    pthread_mutex_lock(&event->mutex);
    event->signalled = 1;
    // Broadcast rather than signal, since a manual-reset event releases every waiter, not just
    // one.
    pthread_cond_broadcast(&event->cond);
    pthread_mutex_unlock(&event->mutex);
}

void OsResetEvent(OsEvent* event) {
    pthread_mutex_lock(&event->mutex);
    event->signalled = 0;
    pthread_mutex_unlock(&event->mutex);
}

int OsWaitEvent(OsEvent* event, int milliseconds) {
    pthread_mutex_lock(&event->mutex);
    if (milliseconds < 0) {
        while (!event->signalled) pthread_cond_wait(&event->cond, &event->mutex);
    } else {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += milliseconds / 1000;
        // For 2500 ms from 10 s + 800,000,000 ns, seconds become 12 and nanoseconds 1,300,000,000,
        // which the carry below turns into 13 s + 300,000,000 ns.
        deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        if (deadline.tv_nsec >= 1000000000L) {
            deadline.tv_sec += 1;
            deadline.tv_nsec -= 1000000000L;
        }
        while (!event->signalled) {
            // A timeout ends the wait. Other wakeups recheck the flag against the same absolute
            // deadline, so the total wait does not grow.
            if (pthread_cond_timedwait(&event->cond, &event->mutex, &deadline) == ETIMEDOUT) break;
        }
    }
    // The flag decides the result, so a set that lands just as the deadline passes still counts as
    // signalled.
    int result = event->signalled ? OS_WAIT_SIGNALLED : OS_WAIT_TIMEOUT;
    pthread_mutex_unlock(&event->mutex);
    return result;
}
