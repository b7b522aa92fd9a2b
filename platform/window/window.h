// Top-level windows: creation with a class, styles and a window rectangle in
// screen coordinates, and destruction. Calls that Windows answers with a
// sent message (WM_CREATE, WM_DESTROY, WM_MOVE, WM_SIZE, WM_ACTIVATE, ...)
// call the window procedure before they return when the caller owns the
// window; for a window of another thread the message is queued instead.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// A window of a registered class; x, y, width, height are the window
// rectangle (frame included). The window is shown at once when the style
// has WS_VISIBLE. Null when the class is unknown, the window table is full,
// the display refuses the window or WM_CREATE answers -1.
OsWindow* OsCreateWindowEx(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y,
                           int width, int height, void* instance);
// Sends WM_DESTROY, then removes the window with its queued messages and
// timers. 1 on success, 0 for a window that does not exist.
int OsDestroyWindow(OsWindow* window);
int OsIsWindow(OsWindow* window);
// The id SDL window events carry for this window; 0 for a bad window.
uint32_t OsGetWindowEventId(OsWindow* window);
// Sets the title from UTF-8 (as SetWindowTextW takes a wide one); the
// window keeps its Shift-JIS form for OsFindWindow, with '?' for characters
// Shift-JIS has no code for.
int OsSetWindowTextUtf8(OsWindow* window, const char* title);
