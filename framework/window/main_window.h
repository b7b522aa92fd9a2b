// The main window: created and destroyed by the framework's start-up and
// shutdown.
#pragma once

int CreateMainWindow(void);
int DestroyMainWindow(void);
void ForceForegroundWindow(void* window, int topmost);

// The desktop's width, height and depth (bytes per pixel x 8): read live
// while the framework is not started, the recorded values once it is.
void GetDesktopSize(int* width, int* height, int* depth);
