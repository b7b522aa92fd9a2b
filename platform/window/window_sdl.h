// For the other pieces of the platform layer only (the graphics device
// presents into the window): the SDL window behind a window handle.
#pragma once

#include "platform/window/window_types.h"

struct SDL_Window;

// Null for a window that does not exist.
SDL_Window* OsGetSdlWindow(OsWindow* window);
// The window's device context (what OsBeginPaint hands out), and back.
OsDeviceContext* OsGetWindowDC(OsWindow* window);
// Null for a context whose window does not exist.
OsWindow* OsWindowOfDC(OsDeviceContext* dc);
