// Manual-reset events: once set, an event stays signalled until it is reset.
#pragma once

struct OsEvent;

enum { OS_WAIT_SIGNALLED = 0, OS_WAIT_TIMEOUT = 1, OS_WAIT_INFINITE = -1 };

// A new event in the given state; null when it cannot be made.
OsEvent* OsCreateEvent(int initiallySignalled);
void OsCloseEvent(OsEvent* event);
void OsSetEvent(OsEvent* event);
void OsResetEvent(OsEvent* event);
// Waits until the event is signalled or milliseconds have passed
// (OS_WAIT_INFINITE waits for ever). Returns OS_WAIT_SIGNALLED or OS_WAIT_TIMEOUT.
int OsWaitEvent(OsEvent* event, int milliseconds);
