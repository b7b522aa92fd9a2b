// The style words of a window. Changing GWL_STYLE takes effect at once: the
// frame follows the new style around the same window rectangle, WS_VISIBLE
// shows or hides the window, WS_MINIMIZE minimizes or restores it.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// GWL_STYLE or GWL_EXSTYLE; 0 for a bad window or index.
uint32_t OsGetWindowLong(OsWindow* window, int index);
// Returns the previous value (0 for a bad window or index).
uint32_t OsSetWindowLong(OsWindow* window, int index, uint32_t value);
