// The main window: created and destroyed by the framework's start-up and
// shutdown.
#pragma once

#include "platform/window/window_types.h"

// The window's messages go to procedure, which the caller above the window
// layer provides.
int CreateMainWindow(OsWindowProc procedure);
int DestroyMainWindow(void);
void ForceForegroundWindow(OsWindow* window, int topmost);

// The desktop's width, height and depth (bytes per pixel x 8): read live
// while the framework is not started, the recorded values once it is.
void GetDesktopSize(int* width, int* height, int* depth);
// The same, always read from the display.
void ReadLiveDesktopSize(int* width, int* height, int* depth);

// What the other subsystems read of the main window.
OsWindow* GetMainWindow(void);
int IsMainWindowActive(void);
