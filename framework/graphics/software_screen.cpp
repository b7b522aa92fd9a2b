#include "framework/graphics/software_screen.h"

#include <cstddef>

#include "framework/core/system_state.h"
#include "framework/diag/fatal_exit.h"
#include "framework/diag/tracked_memory.h"
#include "framework/graphics/graphics_state.h"
#include "platform/gpu/gpu.h"
#include "platform/os/sleep.h"

SoftwareScreen g_SoftwareScreen;

void CreatePrimarySoftImage(void) {
    SoftwareScreen* screen = &g_SoftwareScreen;
    ReleasePrimarySoftImage();
    int width, height;
    QueryScreenSize(&width, &height);
    screen->bitsPerPixel = QueryColorBitDepth() == 16 ? 16 : 32;
    // Rows in whole 16-byte steps, as the software images keep them.
    screen->pitch = (width * (screen->bitsPerPixel / 8) + 15) & ~15;
    screen->width = width;
    screen->height = height;
    screen->pixels = TrackedAlloc(screen->pitch * height, __FILE__, __LINE__);
    if (screen->pixels == nullptr) FatalExit("プライマリサーフェス用の MEMIMG の作成に失敗しました\n");
    ClearPrimarySoftImage();
}

void ReleasePrimarySoftImage(void) {
    TrackedFree(g_SoftwareScreen.pixels);
    g_SoftwareScreen = {};
}

int IsPrimarySoftImageValid(void) { return g_SoftwareScreen.pixels != nullptr; }

void ClearPrimarySoftImage(void) {
    SoftwareScreen* screen = &g_SoftwareScreen;
    if (screen->pixels == nullptr) return;
    const ScreenControl* s = &g_ScreenControl;
    uint32_t value;
    if (screen->bitsPerPixel == 16) {
        value = (uint32_t)(s->clearRed >> 3) << 11 | (uint32_t)(s->clearGreen >> 2) << 5 | (uint32_t)(s->clearBlue >> 3);
    } else {
        value = 0xFF000000u | (uint32_t)s->clearRed << 16 | (uint32_t)s->clearGreen << 8 | (uint32_t)s->clearBlue;
    }
    for (int y = 0; y < screen->height; ++y) {
        unsigned char* row = (unsigned char*)screen->pixels + (size_t)y * screen->pitch;
        if (screen->bitsPerPixel == 16) {
            for (int x = 0; x < screen->width; ++x) ((uint16_t*)row)[x] = (uint16_t)value;
        } else {
            for (int x = 0; x < screen->width; ++x) ((uint32_t*)row)[x] = value;
        }
    }
}

void WaitVerticalBlankSoft(void) {
    OsSleep(0);
    int inBlank = 0;
    GpuDirectDrawGetVerticalBlankStatus(g_Devices.directDraw, &inBlank);
    if (!inBlank) GpuDirectDrawWaitForVerticalBlank(g_Devices.directDraw, DDWAITVB_BLOCKBEGIN, nullptr);
}

int PresentPrimarySoftImage(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                            int halfSize) {
    const SoftwareScreen* screen = &g_SoftwareScreen;
    GpuBitmapInfo info = {};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = screen->width;
    info.bmiHeader.biHeight = -screen->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = (uint16_t)screen->bitsPerPixel;
    info.bmiHeader.biCompression = BI_BITFIELDS;
    if (screen->bitsPerPixel == 16) {
        info.bmiColors[0] = 0xF800, info.bmiColors[1] = 0x07E0, info.bmiColors[2] = 0x001F;
    } else {
        info.bmiColors[0] = 0xFF0000, info.bmiColors[1] = 0xFF00, info.bmiColors[2] = 0xFF;
    }
    OsWindow* window = g_System.window.mainWindow;
    OsDeviceContext* dc = GpuGetDC(window);
    if (dc == nullptr) return 0;
    if (halfSize) {
        // For a top-down picture, source y 240 of height 240 is its upper half.
        GpuStretchDIBits(dc, 0, 0, 640, 480, 0, 240, 320, 240, screen->pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    } else if (destinationWidth == sourceWidth && destinationHeight == sourceHeight) {
        GpuSetDIBitsToDevice(dc, 0, 0, (uint32_t)screen->width, (uint32_t)screen->height, 0, 0, 0,
                             (uint32_t)screen->height, screen->pixels, &info, DIB_RGB_COLORS);
    } else {
        GpuStretchDIBits(dc, 0, 0, destinationWidth, destinationHeight, 0, 0, screen->width, screen->height,
                         screen->pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    }
    GpuReleaseDC(window, dc);
    return 0;
}
