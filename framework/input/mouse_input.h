// The mouse calls of the public header: position in the screen's
// coordinates, buttons and the wheel.
#pragma once

// How a point of the main window's client area maps to the screen's
// coordinates; 0, or -1 when it cannot be mapped.
typedef int (*ClientPointMapping)(int clientX, int clientY, int* x, int* y);
// Graphics hands its mapping down at start-up; without one the client
// coordinates are the screen's.
void SetMousePointMapping(ClientPointMapping mapping);
