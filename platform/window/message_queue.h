// Each thread has its own message queue. Messages posted to a window go to
// the queue of the thread that created it. OsPeekMessage on the thread that
// runs the window system first turns the display's events into messages
// (some of them are sent at once, as Windows sends them); then it answers,
// in this order: posted messages, WM_QUIT, WM_PAINT for a window with a due
// update region, WM_TIMER of a due timer.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// The filter of OsPeekMessage that takes only messages posted to the thread
// itself (window null), such as WM_QUIT.
#define OS_THREAD_MESSAGES ((OsWindow*)(intptr_t)-1)

// window: null = every window of the thread and the thread's own messages;
// OS_THREAD_MESSAGES = the thread's own messages only; a window = that
// window's messages. first/last limit the message ids (0, 0 = all).
// remove: PM_REMOVE takes the message out (WM_PAINT stays until the window
// is painted). 1 when a message was found.
int OsPeekMessage(OsMessage* message, OsWindow* window, uint32_t first, uint32_t last, uint32_t remove);
// Queues the message for the window's thread. 1 on success; 0 for a bad
// window or a full queue.
int OsPostMessage(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);
// WM_QUIT with the exit code becomes due on the calling thread's queue.
void OsPostQuitMessage(int exitCode);
// Calls the window procedure at once on the window's own thread; for a
// window of another thread the message is posted and 0 returned.
OsResult OsSendMessage(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);
// Hands a message taken from the queue to its window's procedure.
OsResult OsDispatchMessage(const OsMessage* message);
