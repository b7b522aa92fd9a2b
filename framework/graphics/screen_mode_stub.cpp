// Placeholder until the screen control lands: there is no device to rebuild,
// and the program's screen is the requested one.
#include "framework/graphics/graphics_device.h"
#include "framework/graphics/screen_mode.h"

int ChangeScreenMode(int, int, int, int, int) { return 0; }

int RestoreGraphicsDevice(void) { return 0; }

int QueryVirtualScreenState(int* width, int* height, int* colorBits) {
    QueryScreenSize(width, height);
    if (colorBits) *colorBits = QueryColorBitDepth();
    return 0;
}

int IsDirect3D9InUse(void) { return 0; }
