// Start-up of the window system (SDL video). Every call of the window system
// starts it on first use; these entries exist for callers that want to know
// whether a display is there at all and which driver drives it.
#pragma once

// 0 when the window system runs, -1 when no video driver could start.
int OsStartWindowSystem(void);
// "x11", "wayland", "offscreen", ...; empty before start-up.
const char* OsWindowSystemDriver(void);

// The input devices leave joystick and game-controller events in SDL's
// queue for themselves; their drain (null removes it) runs after the window
// system's own events on every pass, so SDL's queue never fills.
void OsSetInputEventDrain(void (*drain)(void));
