// Points of the main window's client area in the screen's own coordinates,
// the ones drawing uses, whatever the window scale or the half-size screen.
#pragma once

// Undoes the mapping presentation applies (GetPresentationRects). A point
// outside the presented picture maps outside the screen. Before graphics
// starts the two coordinates are the same. 0, or -1 when x or y is null or
// the client area cannot be read.
int ClientPointToScreen(int clientX, int clientY, int* x, int* y);
