// The screen steps the window code calls: the mode change of a window mode
// switch, the rebuild of a lost device, the screen size the program draws
// at, and which device path is in use.
#pragma once

// -1 keeps a value; forceFlag 1 rebuilds the device even when nothing
// changes. 0 (a failure ends the process).
int ChangeScreenMode(int width, int height, int colorBits, int forceFlag, int refreshRate);
int RestoreGraphicsDevice(void);
// The screen as the program sees it (each pointer may be null); 0.
int QueryVirtualScreenState(int* width, int* height, int* colorBits);
// 1 while the Direct3D 9 device draws.
int IsDirect3D9InUse(void);
