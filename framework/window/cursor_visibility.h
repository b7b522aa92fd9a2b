// Showing and hiding the mouse cursor over the main window.
#pragma once

#include "zavik/zavik.h"

// Moves the cursor's display count to shown (>= 0) or hidden (< 0) and has
// the window set its cursor again; asking for the visibility last asked for
// changes nothing.
void ApplyCursorVisibility(int visible);
// Hides the cursor when the visibility last asked for is hidden (the window
// procedure's answer to cursor and mouse messages).
void KeepCursorHidden(void);
