// The one piece of the graphics device that talks to SDL: pictures go into
// the window's surface, for presentation and for the DIB copies.
#include <SDL2/SDL.h>

#include <algorithm>

#include "platform/capture/capture.h"
#include "platform/gpu/gpu_internal.h"
#include "platform/window/window_sdl.h"

namespace {

int Empty(const OsRect& r) { return r.left >= r.right || r.top >= r.bottom; }

// Cuts one axis of a source-to-destination mapping so that the source stays
// inside [sourceLow, sourceHigh) and the destination inside
// [destinationLow, destinationHigh), keeping the scale.
void CutAxis(int* from0, int* from1, int* to0, int* to1, int sourceLow, int sourceHigh, int destinationLow,
             int destinationHigh) {
    // Sizes are 64-bit so the scaled products below cannot overflow int.
    int64_t sourceSize = *from1 - *from0, destinationSize = *to1 - *to0;
    // A reversed or empty mapping on either side empties the destination, so the caller sees
    // nothing to copy.
    if (sourceSize <= 0 || destinationSize <= 0) {
        *to1 = *to0;
        return;
    }
    // Destination cut first, the source follows it.
    int64_t low = std::max(*to0, destinationLow), high = std::min(*to1, destinationHigh);
    // A source cut narrows the destination in proportion.
    low = std::max<int64_t>(low, *to0 + ((int64_t)(sourceLow - *from0) * destinationSize + sourceSize - 1) / sourceSize);
    // Rounds down so the last destination pixel kept maps before sourceHigh.
    high = std::min<int64_t>(high, *to0 + ((int64_t)(sourceHigh - *from0) * destinationSize) / sourceSize);
    if (low >= high) {
        *to1 = *to0;
        return;
    }
    // Source [0,10) onto destination [0,20) cut to destination [5,30) keeps destination [5,20);
    // the start rounds down to source 2 and the end rounds up to 10.
    int64_t newFrom0 = *from0 + (low - *to0) * sourceSize / destinationSize;
    int64_t newFrom1 = *from0 + ((high - *to0) * sourceSize + destinationSize - 1) / destinationSize;
    *from0 = (int)std::clamp<int64_t>(newFrom0, sourceLow, sourceHigh - 1);
    *from1 = (int)std::clamp<int64_t>(newFrom1, *from0 + 1, sourceHigh);
    *to0 = (int)low;
    *to1 = (int)high;
}

// 0 when nothing is left to copy.
int CutMapping(OsRect* from, OsRect* to, const OsRect& sourceBounds, const OsRect& destinationBounds) {
    // Columns and rows are cut separately; the result is 0 if either axis came out empty.
    CutAxis(&from->left, &from->right, &to->left, &to->right, sourceBounds.left, sourceBounds.right,
            destinationBounds.left, destinationBounds.right);
    CutAxis(&from->top, &from->bottom, &to->top, &to->bottom, sourceBounds.top, sourceBounds.bottom,
            destinationBounds.top, destinationBounds.bottom);
    return !Empty(*from) && !Empty(*to);
}

uint32_t FormatOfSdl(uint32_t sdlFormat) {
    // Only these window layouts are written directly; both 32-bit SDL layouts map to X8R8G8B8.
    switch (sdlFormat) {
    case SDL_PIXELFORMAT_RGB888:
    case SDL_PIXELFORMAT_ARGB8888: return D3DFMT_X8R8G8B8;
    case SDL_PIXELFORMAT_RGB565: return D3DFMT_R5G6B5;
    case SDL_PIXELFORMAT_RGB555: return D3DFMT_X1R5G5B5;
    default: return D3DFMT_UNKNOWN;
    }
}

// Copies the mapping into the window surface; a surface layout the device
// does not write goes through an X8R8G8B8 picture that SDL converts.
int DrawIntoSurface(SDL_Surface* surface, const GpuImage* image, const OsRect* from, const OsRect* to) {
    uint32_t format = FormatOfSdl(surface->format->format);
    if (format == D3DFMT_UNKNOWN) {
        int w = to->right - to->left, h = to->bottom - to->top;
        // The scratch picture is the destination's size, so the stretch fills it whole and the
        // blit copies it without scaling while converting to the window's layout.
        SDL_Surface* step = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        if (step == nullptr) return -1;
        GpuImage view = {D3DFMT_X8R8G8B8, w, h, step->pitch, (uint8_t*)step->pixels, nullptr, 0};
        OsRect whole = {0, 0, w, h};
        GpuStretchImage(image, from, &view, &whole, D3DTEXF_POINT);
        SDL_Rect place = {to->left, to->top, w, h};
        int result = SDL_BlitSurface(step, nullptr, surface, &place);
        SDL_FreeSurface(step);
        return result == 0 ? 0 : -1;
    }
    // The surface is locked only when SDL says it must be, and a failed lock aborts before any
    // pixel is written.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return -1;
    GpuImage view = {format, surface->w, surface->h, surface->pitch, (uint8_t*)surface->pixels, nullptr, 0};
    // Point sampling here and in the scratch path, so stretched copies repeat or drop pixels.
    GpuStretchImage(image, from, &view, to, D3DTEXF_POINT);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return 0;
}

// A DIB's pixels seen as a top-down image; 0 for a layout not copied.
int DibImage(const void* bits, const GpuBitmapInfo* info, GpuImage* image) {
    if (bits == nullptr || info == nullptr) return 0;
    const GpuBitmapInfoHeader& h = info->bmiHeader;
    // The header size must be at least the header size this code reads; a negative height means
    // top-down rows.
    if (h.biSize < sizeof(GpuBitmapInfoHeader) || h.biWidth <= 0 || h.biWidth > 16384 || h.biHeight == 0 ||
        h.biHeight < -16384 || h.biHeight > 16384 || h.biPlanes != 1) {
        return 0;
    }
    uint32_t format = D3DFMT_UNKNOWN;
    const uint32_t* masks = info->bmiColors;
    // The masks in bmiColors are read only for BI_BITFIELDS; plain BI_RGB means X8R8G8B8 at 32
    // bits and X1R5G5B5 at 16 bits.
    if (h.biBitCount == 32 && (h.biCompression == BI_RGB ||
                               (h.biCompression == BI_BITFIELDS && masks[0] == 0xFF0000 && masks[1] == 0xFF00 &&
                                masks[2] == 0xFF))) {
        format = D3DFMT_X8R8G8B8;
    } else if (h.biBitCount == 16 && h.biCompression == BI_BITFIELDS && masks[0] == 0xF800 && masks[1] == 0x07E0 &&
               masks[2] == 0x001F) {
        format = D3DFMT_R5G6B5;
    } else if (h.biBitCount == 16 && (h.biCompression == BI_RGB ||
                                      (h.biCompression == BI_BITFIELDS && masks[0] == 0x7C00 && masks[1] == 0x03E0 &&
                                       masks[2] == 0x001F))) {
        format = D3DFMT_X1R5G5B5;
    }
    if (format == D3DFMT_UNKNOWN) return 0;
    int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // DIB rows are padded to 4 bytes: width 3 at 16 bits gives (48 + 31) / 32 * 4 = 8.
    int pitch = (h.biWidth * h.biBitCount + 31) / 32 * 4;
    uint8_t* first = (uint8_t*)bits;
    // Rows of a bottom-up image are read from the last one back.
    if (h.biHeight > 0) {
        // With height 4 and pitch 8 the image starts at byte 24 and steps by -8, so row 0 is the
        // top row.
        first += (intptr_t)(height - 1) * pitch;
        pitch = -pitch;
    }
    *image = {format, h.biWidth, height, pitch, first, nullptr, 0};
    return 1;
}

// Capture mode gets the whole window picture as it stands after each update.
void CaptureWindowSurface(SDL_Surface* surface) {
    if (!CaptureFramesOn()) return;
    // The picture is converted to RGB888 whatever the window layout, so the capture code always
    // gets one layout; a failed conversion drops the frame.
    SDL_Surface* xrgb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGB888, 0);
    if (xrgb == nullptr) return;
    CaptureFrame(xrgb->w, xrgb->h, xrgb->pitch, (const uint8_t*)xrgb->pixels);
    SDL_FreeSurface(xrgb);
}

// Copies an image rectangle onto a client rectangle of the context's window.
int CopyToContext(OsDeviceContext* dc, const GpuImage* image, OsRect from, OsRect to) {
    OsWindow* window = OsWindowOfDC(dc);
    if (window == nullptr) return -1;
    // The destination is bounded only by itself here; GpuShowImageInWindow then cuts it to the
    // window surface. Nothing left to copy counts as success.
    if (!CutMapping(&from, &to, {0, 0, image->width, image->height}, to)) return 0;
    return GpuShowImageInWindow(window, image, &from, &to);
}

}  // namespace

int GpuShowImageInWindow(OsWindow* window, const GpuImage* image, const OsRect* sourceRect,
                         const OsRect* destinationRect) {
    // Needs an SDL window with a surface; sourceRect is always read, so callers must pass one,
    // while a null destinationRect means the whole surface.
    SDL_Window* sdl = OsGetSdlWindow(window);
    SDL_Surface* surface = sdl != nullptr ? SDL_GetWindowSurface(sdl) : nullptr;
    if (surface == nullptr) return -1;
    OsRect from = *sourceRect;
    OsRect to = destinationRect != nullptr ? *destinationRect : OsRect{0, 0, surface->w, surface->h};
    if (!CutMapping(&from, &to, {0, 0, image->width, image->height}, {0, 0, surface->w, surface->h})) return 0;
    if (DrawIntoSurface(surface, image, &from, &to) != 0) return -1;
    // Only the changed rectangle is pushed to the screen.
    SDL_Rect shown = {to.left, to.top, to.right - to.left, to.bottom - to.top};
    if (SDL_UpdateWindowSurfaceRects(sdl, &shown, 1) != 0) return -1;
    // The frame is captured after the window has been updated.
    CaptureWindowSurface(surface);
    return 0;
}

OsDeviceContext* GpuGetDC(OsWindow* window) { return OsGetWindowDC(window); }

int GpuReleaseDC(OsWindow* window, OsDeviceContext* dc) {
    // Releases nothing; it only reports 1 when the context belongs to this window.
    return dc != nullptr && OsWindowOfDC(dc) == window ? 1 : 0;
}

int GpuSetDIBitsToDevice(OsDeviceContext* dc, int xDest, int yDest, uint32_t width, uint32_t height, int xSrc,
                         int ySrc, uint32_t startScan, uint32_t lines, const void* bits, const GpuBitmapInfo* info,
                         uint32_t colorUse) {
    GpuImage image;
    // Only direct RGB pixels in the layouts DibImage accepts are copied; anything else fails with
    // GDI_ERROR_LINES.
    if (colorUse != DIB_RGB_COLORS || !DibImage(bits, info, &image)) return GDI_ERROR_LINES;
    // The whole image must be given: the bits hold every row.
    if (startScan != 0 || lines < (uint32_t)image.height || width > 16384 || height > 16384) return GDI_ERROR_LINES;
    // GDI counts source rows from the bottom.
    int top = image.height - ySrc - (int)height;
    OsRect from = {xSrc, top, xSrc + (int)width, top + (int)height};
    OsRect to = {xDest, yDest, xDest + (int)width, yDest + (int)height};
    // Success reports the requested line count, even when the copy was cut to nothing.
    return CopyToContext(dc, &image, from, to) == 0 ? (int)height : GDI_ERROR_LINES;
}

int GpuStretchDIBits(OsDeviceContext* dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                     int srcWidth, int srcHeight, const void* bits, const GpuBitmapInfo* info, uint32_t colorUse,
                     uint32_t rop) {
    GpuImage image;
    // Only SRCCOPY is done; other raster operations fail rather than being drawn wrongly.
    if (colorUse != DIB_RGB_COLORS || rop != SRCCOPY || !DibImage(bits, info, &image)) return GDI_ERROR_LINES;
    if (destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 || destWidth > 16384 ||
        destHeight > 16384 || srcWidth > 16384 || srcHeight > 16384) {
        return GDI_ERROR_LINES;
    }
    // Flips the bottom-up source origin just as GpuSetDIBitsToDevice does, using the source
    // height.
    int top = image.height - ySrc - srcHeight;
    OsRect from = {xSrc, top, xSrc + srcWidth, top + srcHeight};
    OsRect to = {xDest, yDest, xDest + destWidth, yDest + destHeight};
    // Success reports the source height, not the destination height.
    return CopyToContext(dc, &image, from, to) == 0 ? srcHeight : GDI_ERROR_LINES;
}
