// Graphics device start-up and screen settings: the steps the graphics
// subsystem fills in later. No device exists yet.
#include "framework/graphics/graphics_device.h"

#include "framework/core/system_state.h"

static int g_Direct3DDisabled;

int InitGraphics(void) { return 0; }

int EndGraphics(void) { return 0; }

int AllowDirect3D9(int allow) {
    if (g_System.started) return -1;
    g_Direct3DDisabled = allow ? 0 : 1;
    return 0;
}

int IsDirect3D9Allowed(void) { return g_Direct3DDisabled ? 0 : 1; }

int QueryScreenSize(int* width, int* height) {
    if (width) *width = 640;
    if (height) *height = 480;
    return 0;
}

int QueryColorBitDepth(void) { return 16; }

int CountDisplayModes(void) { return 0; }

DisplayModeRecord* GetDisplayModeEntry(DisplayModeRecord* out, int) {
    out->width = out->height = out->colorBits = out->refreshRate = -1;
    return out;
}

void* GetDirectDrawObject(void) { return nullptr; }
