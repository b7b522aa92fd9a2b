// Showing and hiding the mouse cursor over the main window.
#pragma once

// Moves the cursor's display count to shown (>= 0) or hidden (< 0) and has
// the window set its cursor again; asking for the visibility last asked for
// changes nothing.
void ApplyCursorVisibility(int visible);
// The public call: 0 hides the cursor over the main window, 1 shows it.
int SetMouseCursorVisible(int flag);
// Hides the cursor when the visibility last asked for is hidden (the window
// procedure's answer to cursor and mouse messages).
void KeepCursorHidden(void);
