// The main window: created and destroyed by the framework's start-up and
// shutdown.
#pragma once

int CreateMainWindow(void);
int DestroyMainWindow(void);
void ForceForegroundWindow(void* window, int topmost);
