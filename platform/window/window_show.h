// Showing, hiding, minimizing and restoring windows. The first show sends
// WM_MOVE and WM_SIZE and makes the whole client area due for painting;
// showing commands other than SW_SHOWNA and SW_SHOWNOACTIVATE activate the
// window.
#pragma once

#include "platform/window/window_types.h"

// Returns 1 when the window was visible before, 0 when it was hidden.
int OsShowWindow(OsWindow* window, int command);
int OsIsWindowVisible(OsWindow* window);
int OsIsIconic(OsWindow* window);
