// Start-up of the window system (SDL video). Every call of the window system
// starts it on first use; these entries exist for callers that want to know
// whether a display is there at all and which driver drives it.
#pragma once

// 0 when the window system runs, -1 when no video driver could start.
int OsStartWindowSystem(void);
// "x11", "wayland", "offscreen", ...; empty before start-up.
const char* OsWindowSystemDriver(void);
