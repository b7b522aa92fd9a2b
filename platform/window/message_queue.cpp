/*
 * Runs per-thread message queues as fixed ring buffers in the shared window-system record, all
 * under its lock. Posting appends to the queue of the window's thread; peeking searches that queue
 * first to last before the synthesized quit, paint and timer messages. Sending calls the procedure
 * directly on the owning thread. A thread claims a queue slot on first use and gives it back when
 * a peek finds nothing and the thread owns no live window.
 */
#include "platform/window/message_queue.h"

#include <cstring>

#include "platform/os/clock.h"
#include "platform/os/thread.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

// Looks the thread's slot up and, with create set, claims the first free one; returns null when
// the table is full.
OsMessageQueue* QueueOfThread(uint32_t threadId, int create) {
    OsMessageQueue* free = nullptr;
    for (int i = 0; i < OS_MAX_QUEUES; ++i) {
        OsMessageQueue* queue = &g_windowSystem.queues[i];
        if (queue->used && queue->threadId == threadId) return queue;
        if (!queue->used && free == nullptr) free = queue;
    }
    if (!create || free == nullptr) return nullptr;
    free->used = 1;
    free->threadId = threadId;
    free->head = 0;
    free->count = 0;
    free->quitPosted = 0;
    free->quitCode = 0;
    return free;
}

// A thread that holds no message, no window and no timer gives its queue
// slot back, so threads that come and go do not use the table up.
static void ReleaseQueueIfIdle(OsMessageQueue* queue) {
    if (queue->count != 0 || queue->quitPosted) return;
    for (int i = 0; i < OS_MAX_WINDOWS; ++i) {
        if (g_windowSystem.windows[i].live && g_windowSystem.windows[i].threadId == queue->threadId) return;
    }
    queue->used = 0;
}

int QueueAppend(OsMessageQueue* queue, OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    // A full queue drops the message and returns 0.
    if (queue == nullptr || queue->count >= OS_QUEUE_LENGTH) return 0;
    // The tail slot is head plus count, wrapped by the length: head 6 and count 3 in a ring of 8
    // writes slot 1.
    OsMessage* slot = &queue->ring[(queue->head + queue->count) % OS_QUEUE_LENGTH];
    slot->window = window;
    slot->message = message;
    slot->wParam = wParam;
    slot->lParam = lParam;
    slot->time = OsMultimediaTime();
    queue->count++;
    return 1;
}

static void QueueRemoveAt(OsMessageQueue* queue, int index) {
    // Removal shifts every later message one slot toward the head, keeping order; head stays and
    // count shrinks.
    for (int i = index; i + 1 < queue->count; ++i) {
        queue->ring[(queue->head + i) % OS_QUEUE_LENGTH] = queue->ring[(queue->head + i + 1) % OS_QUEUE_LENGTH];
    }
    queue->count--;
}

void PurgeWindowMessages(OsWindow* window) {
    for (int q = 0; q < OS_MAX_QUEUES; ++q) {
        OsMessageQueue* queue = &g_windowSystem.queues[q];
        if (!queue->used) continue;
        // i advances only when nothing was removed, since removal moves the next message into
        // position i.
        for (int i = 0; i < queue->count;) {
            if (queue->ring[(queue->head + i) % OS_QUEUE_LENGTH].window == window) {
                QueueRemoveAt(queue, i);
            } else {
                ++i;
            }
        }
    }
}

static int InRange(uint32_t message, uint32_t first, uint32_t last) {
    // 0, 0 means no filter; otherwise both bounds are inclusive.
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

static int WindowMatches(OsWindow* filter, OsWindow* window) {
    if (filter == nullptr) return 1;
    // The special filter matches only messages posted with no window.
    if (filter == OS_THREAD_MESSAGES) return window == nullptr;
    return window == filter;
}

// Takes a due timer of the thread as WM_TIMER; with removal the timer
// starts its next period.
static int DueTimer(OsMessage* message, uint32_t threadId, OsWindow* filter, int remove) {
    uint32_t now = OsMultimediaTime();
    for (int i = 0; i < OS_MAX_TIMERS; ++i) {
        OsTimer* timer = &g_windowSystem.timers[i];
        // Only timers of windows on this thread that pass the filter count; the first due one in
        // table order wins.
        if (!timer->used || timer->window->threadId != threadId || !WindowMatches(filter, timer->window)) continue;
        // The signed difference keeps the due test right across clock wrap: due 0xFFFFFFF0 and now
        // 0x10 give +0x20, so the timer is due.
        if ((int32_t)(now - timer->due) < 0) continue;
        message->window = timer->window;
        message->message = WM_TIMER;
        message->wParam = timer->id;
        message->lParam = 0;
        message->time = now;
        // A peek without removal leaves the timer due, so the next peek reports it again.
        if (remove) timer->due = now + timer->elapse;
        return 1;
    }
    return 0;
}

int OsPeekMessage(OsMessage* message, OsWindow* window, uint32_t first, uint32_t last, uint32_t remove) {
    if (message == nullptr) return 0;
    uint32_t threadId = OsCurrentThreadId();
    // Only the thread running the window system pumps SDL events, and it does so before taking the
    // lock.
    if (g_windowSystem.started && threadId == g_windowSystem.videoThread) PumpSystemEvents();
    WindowSystemLock();
    // Peeking creates the thread's queue, so a thread that has never posted still gets one; a full
    // table answers 0.
    OsMessageQueue* queue = QueueOfThread(threadId, 1);
    if (queue == nullptr) {
        WindowSystemUnlock();
        return 0;
    }
    for (int i = 0; i < queue->count; ++i) {
        OsMessage* candidate = &queue->ring[(queue->head + i) % OS_QUEUE_LENGTH];
        if (!WindowMatches(window, candidate->window) || !InRange(candidate->message, first, last)) continue;
        *message = *candidate;
        // Without PM_REMOVE the copy is returned and the message stays for the next peek.
        if (remove & PM_REMOVE) QueueRemoveAt(queue, i);
        WindowSystemUnlock();
        return 1;
    }
    // WM_QUIT is reported only after every matching posted message, and only when the filter
    // allows thread messages.
    if (queue->quitPosted && (window == nullptr || window == OS_THREAD_MESSAGES) && InRange(WM_QUIT, first, last)) {
        *message = {nullptr, WM_QUIT, (OsWParam)(intptr_t)queue->quitCode, 0, OsMultimediaTime()};
        if (remove & PM_REMOVE) queue->quitPosted = 0;
        WindowSystemUnlock();
        return 1;
    }
    if (window != OS_THREAD_MESSAGES && InRange(WM_PAINT, first, last)) {
        for (int i = 0; i < OS_MAX_WINDOWS; ++i) {
            OsWindow* candidate = &g_windowSystem.windows[i];
            // Only visible windows of this thread with a pending update qualify; the first in
            // table order is reported.
            if (!candidate->live || candidate->threadId != threadId || !candidate->hasUpdate) continue;
            if (!WindowMatches(window, candidate) || !(candidate->style & WS_VISIBLE)) continue;
            *message = {candidate, WM_PAINT, 0, 0, OsMultimediaTime()};
            WindowSystemUnlock();
            return 1;
        }
    }
    if (window != OS_THREAD_MESSAGES && InRange(WM_TIMER, first, last) &&
        DueTimer(message, threadId, window, remove & PM_REMOVE)) {
        WindowSystemUnlock();
        return 1;
    }
    // Reached only when nothing was found, the one point where an idle queue gives its slot back.
    ReleaseQueueIfIdle(queue);
    WindowSystemUnlock();
    return 0;
}

int OsPostMessage(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    WindowSystemLock();
    int result = 0;
    if (LiveWindow(window) != nullptr) {
        result = QueueAppend(QueueOfThread(window->threadId, 1), window, message, wParam, lParam);
    }
    WindowSystemUnlock();
    return result;
}

void OsPostQuitMessage(int exitCode) {
    WindowSystemLock();
    OsMessageQueue* queue = QueueOfThread(OsCurrentThreadId(), 1);
    if (queue != nullptr) {
        queue->quitPosted = 1;
        queue->quitCode = exitCode;
    }
    WindowSystemUnlock();
}

OsResult DeliverMessage(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    // Shared by OsSendMessage and internal senders such as the display-change announcement.
    if (LiveWindow(window) == nullptr) return 0;
    if (window->threadId != OsCurrentThreadId()) {
        OsPostMessage(window, message, wParam, lParam);
        return 0;
    }
    OsWindowProc procedure = WindowProcedure(window);
    return procedure != nullptr ? procedure(window, message, wParam, lParam) : 0;
}

OsResult OsSendMessage(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam) {
    return DeliverMessage(window, message, wParam, lParam);
}

OsResult OsDispatchMessage(const OsMessage* message) {
    if (message == nullptr || message->window == nullptr) return 0;
    OsWindowProc procedure = WindowProcedure(message->window);
    if (procedure == nullptr) return 0;
    return procedure(message->window, message->message, message->wParam, message->lParam);
}
