// The input method switch of a window: while the active window has it on,
// the display's text input (and its input method) runs.
#pragma once

#include "platform/window/window_types.h"

// Returns the previous state (1 on, 0 off); 0 for a bad window.
int OsEnableIme(OsWindow* window, int enable);
