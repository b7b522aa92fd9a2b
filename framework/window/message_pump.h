// The message pump behind the public PumpMessages entry, and the window
// procedure of the main window.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// One call of message processing without the framework lock; 0 to go on,
// -1 once the program is to end.
int PumpMessagesBody(void);
// Pumps messages while the window is inactive (returns at once without a window).
void WaitWhileInactive(void);

OsResult MainWindowProc(OsWindow* window, uint32_t message, OsWParam wParam, OsLParam lParam);
