// Where windows are: window and client rectangles in screen coordinates,
// moving and sizing, the Z order and the topmost group.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// 1 on success, 0 for a bad window.
int OsGetWindowRect(OsWindow* window, OsRect* rect);
// The client area in client coordinates: (0, 0, width, height).
int OsGetClientRect(OsWindow* window, OsRect* rect);
int OsClientToScreen(OsWindow* window, OsPoint* point);
int OsScreenToClient(OsWindow* window, OsPoint* point);
// Sends WM_MOVE / WM_SIZE for what changed; the client area is repainted
// when repaint is non-zero and the size changed.
int OsMoveWindow(OsWindow* window, int x, int y, int width, int height, int repaint);
// insertAfter: HWND_TOP, HWND_BOTTOM, HWND_TOPMOST, HWND_NOTOPMOST (SWP_NOZORDER
// ignores it). Without SWP_NOACTIVATE the window is activated.
int OsSetWindowPos(OsWindow* window, OsWindow* insertAfter, int x, int y, int width, int height, uint32_t flags);
