// The screen steps the window code calls: the mode change of a window mode
// switch, the rebuild of a lost device, the screen size the program draws
// at, and which device path is in use.
#pragma once

#include "zavik/zavik.h"

int RestoreGraphicsDevice(void);
// 1 while the Direct3D 9 device draws.
int IsDirect3D9InUse(void);
