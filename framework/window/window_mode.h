// Windowed and full-screen mode: the styles, size and place of the main
// window in each (ChangeWindowMode, the public switch, is in zavik.h).
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

int SetWindowModeFlag(int flag);
int ApplyWindowModeStyle(void);
int FitWindowToScreenSize(void);
int UpdateClientRectOnMove(OsLParam lParam);
// Records the window's client area in screen coordinates.
void RecordClientRectOnScreen(OsWindow* window);
// Client size = screen size x scale. A factor <= 0 reads as 1.0, and full
// screen reads both as 1.0. Returns the horizontal factor.
double GetWindowScale(double* horizontal, double* vertical);
// The client size the screen size and the scale give, each truncated.
void ScaledClientSize(int* width, int* height);
