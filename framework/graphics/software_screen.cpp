/*
 * Keeps the software path's screen: a primary image the size of the screen, two images of the same
 * size and kind made without and with alpha, and drawImage, the image software drawing currently
 * goes into. CreatePrimarySoftImage builds all three and points drawImage at the primary.
 * SelectSoftwareDrawImage and ForgetSoftwareDrawImage move drawImage between graphics.
 * PresentPrimarySoftImage describes the primary's pixels as a top-down bit-field bitmap and copies
 * or stretches them into the main window.
 */
#include "framework/graphics/software_screen.h"

#include "framework/core/system_state.h"
#include "framework/diag/fatal_exit.h"
#include "framework/graphics/graphics_state.h"
#include "platform/gpu/gpu.h"
#include "platform/os/sleep.h"

SoftwareScreen g_SoftwareScreen;

void CreatePrimarySoftImage(void) {
    SoftwareScreen* screen = &g_SoftwareScreen;
    // Releases any earlier images first, so repeated creation after a rebuild does not stack
    // images.
    ReleasePrimarySoftImage();
    int width, height;
    QueryScreenSize(&width, &height);
    if (CreateScreenMemImg(&screen->primary, width, height, -1) != 0) {
        FatalExit("プライマリサーフェス用の MEMIMG の作成に失敗しました\n");
    }
    // Both templates take the primary's kind, so they match the screen's pixel layout.
    int kind = screen->primary.base->kind;
    CreateMemImg(&screen->plainTemplate, width, height, -1, 0, kind, 0, 0, 0, nullptr);
    CreateMemImg(&screen->alphaTemplate, width, height, -1, 0, kind, 0, 1, 0, nullptr);
    screen->drawImage = &screen->primary;
    ClearSoftwareDrawImage();
}

void ReleasePrimarySoftImage(void) {
    SoftwareScreen* screen = &g_SoftwareScreen;
    ReleaseMemImg(&screen->alphaTemplate);
    ReleaseMemImg(&screen->plainTemplate);
    ReleaseMemImg(&screen->primary);
    *screen = {};
}

int IsPrimarySoftImageValid(void) { return IsMemImgValid(&g_SoftwareScreen.primary); }

void SelectSoftwareDrawImage(MemImgHeader* graphicImage) {
    g_SoftwareScreen.drawImage = graphicImage != nullptr ? graphicImage : &g_SoftwareScreen.primary;
}

void ForgetSoftwareDrawImage(const MemImgHeader* graphicImage) {
    // Only forgets the image if it is the current one. Drawing then goes nowhere until the next
    // select.
    if (g_SoftwareScreen.drawImage == graphicImage) g_SoftwareScreen.drawImage = nullptr;
}

void ClearSoftwareDrawImage(void) {
    MemImgHeader* image = g_SoftwareScreen.drawImage;
    if (image == nullptr || !IsMemImgValid(image)) return;
    const ScreenControl* s = &g_ScreenControl;
    FillMemImg(image, nullptr, ColorFromFormat(image->base->format, s->clearRed, s->clearGreen, s->clearBlue, 0));
}

void WaitVerticalBlankSoft(void) {
    // Yields the time slice first, then waits only if the display is not already in its vertical
    // blank.
    OsSleep(0);
    int inBlank = 0;
    GpuDirectDrawGetVerticalBlankStatus(g_Devices.directDraw, &inBlank);
    if (!inBlank) GpuDirectDrawWaitForVerticalBlank(g_Devices.directDraw, DDWAITVB_BLOCKBEGIN, nullptr);
}

int PresentPrimarySoftImage(int sourceWidth, int sourceHeight, int destinationWidth, int destinationHeight,
                            int halfSize) {
    const MemImgHeader* image = &g_SoftwareScreen.primary;
    const ColorFormat* format = image->base->format;
    GpuBitmapInfo info = {};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = image->width;
    // A negative height makes the bitmap top-down, and BI_BITFIELDS takes the red, green and blue
    // masks from bmiColors.
    info.bmiHeader.biHeight = -image->height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = format->colorBitDepth;
    info.bmiHeader.biCompression = BI_BITFIELDS;
    info.bmiColors[0] = format->redMask;
    info.bmiColors[1] = format->greenMask;
    info.bmiColors[2] = format->blueMask;
    OsWindow* window = g_System.window.mainWindow;
    OsDeviceContext* dc = GpuGetDC(window);
    // Without a device context nothing is drawn, and 0 is still returned.
    if (dc == nullptr) return 0;
    if (halfSize) {
        // For a top-down picture, source y 240 of height 240 is its upper half.
        GpuStretchDIBits(dc, 0, 0, 640, 480, 0, 240, 320, 240, image->pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    } else if (destinationWidth == sourceWidth && destinationHeight == sourceHeight) {
        // When sizes match, the pixels are copied one-to-one without stretching.
        GpuSetDIBitsToDevice(dc, 0, 0, (uint32_t)image->width, (uint32_t)image->height, 0, 0, 0,
                             (uint32_t)image->height, image->pixels, &info, DIB_RGB_COLORS);
    } else {
        GpuStretchDIBits(dc, 0, 0, destinationWidth, destinationHeight, 0, 0, image->width, image->height,
                         image->pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    }
    GpuReleaseDC(window, dc);
    return 0;
}
