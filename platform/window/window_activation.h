// The active window and the foreground. The window system keeps one active
// window for the whole program; the display's focus changes move it, and so
// do the calls below. Activation sends WM_ACTIVATEAPP (when the program
// itself becomes active or inactive) and WM_ACTIVATE to the windows
// concerned.
#pragma once

#include "platform/window/window_types.h"

OsWindow* OsGetActiveWindow(void);
// Returns the previously active window.
OsWindow* OsSetActiveWindow(OsWindow* window);
// The program's active window while the program has the focus, else null.
OsWindow* OsGetForegroundWindow(void);
// Raises and activates the window; 1 on success.
int OsSetForegroundWindow(OsWindow* window);
int OsBringWindowToTop(OsWindow* window);
