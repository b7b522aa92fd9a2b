// ImageData: pixel memory paired with its ColorFormat, and single pixels.
#include <climits>
#include <cstddef>
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/image/color_format.h"
#include "framework/image/color_format_internal.h"

namespace {

// True only when the image has pixel memory and (x, y) lies within 0..width-1 by 0..height-1; each
// single-pixel call checks this before PixelAddress.
bool InsideImage(const ImageData* image, int x, int y) {
    return image->pixels && x >= 0 && y >= 0 && x < image->width && y < image->height;
}

// Offset is y * pitch + x * pixelByteSize, computed in ptrdiff_t so it does not overflow int;
// pitch 12 with 3-byte pixels at (2, 1) gives 18. There is no bounds check here.
uint8_t* PixelAddress(const ImageData* image, int x, int y) {
    return static_cast<uint8_t*>(image->pixels) + ptrdiff_t(y) * image->pitch + ptrdiff_t(x) * image->format.pixelByteSize;
}

}  // namespace

int CreateImageData(ImageData* image, const ColorFormat* format, int width, int height) {
    memset(image, 0, sizeof(*image));
    int bytes = format ? format->pixelByteSize : 0;
    // Only uncompressed formats of 1 to 4 bytes per pixel are accepted; the struct was zeroed
    // first, so any failure leaves an empty image with null pixels.
    if (bytes < 1 || bytes > 4 || format->blockCompression != 0 || width <= 0 || height <= 0) return -1;
    // Keeps width * bytes + 3 within int before the pitch is computed from it.
    if (width > (INT_MAX - 3) / bytes) return -1;
    // Rows are padded to a multiple of 4 bytes: width 5 at 3 bytes is 15, rounded up to 16.
    int pitch = (width * bytes + 3) & ~3;
    // Keeps pitch * height within int for the allocation size.
    if (height > INT_MAX / pitch) return -1;
    void* pixels = TrackedAllocZeroed(pitch * height, "", 0);
    if (!pixels) return -1;
    image->format = *format;
    image->width = width;
    image->height = height;
    image->pitch = pitch;
    image->pixels = pixels;
    return 0;
}

void ReleaseImageData(ImageData* image) {
    if (image->pixels) TrackedFree(image->pixels);
    // Zeroing after the free leaves pixels null, so a second release frees nothing and InsideImage
    // rejects every pixel.
    memset(image, 0, sizeof(*image));
}

int ClearImageRect(ImageData* image, int x, int y, int width, int height) {
    // Clips the rectangle to the image in 64 bits, so x + width cannot overflow; an empty or fully
    // outside rectangle returns 0 without writing.
    int64_t left = x < 0 ? 0 : x, top = y < 0 ? 0 : y;
    int64_t right = int64_t(x) + width, bottom = int64_t(y) + height;
    if (right > image->width) right = image->width;
    if (bottom > image->height) bottom = image->height;
    if (!image->pixels || left >= right || top >= bottom) return 0;
    for (int64_t row = top; row < bottom; row++)
        memset(PixelAddress(image, int(left), int(row)), 0, size_t(right - left) * image->format.pixelByteSize);
    return 0;
}

int SetImagePixel(ImageData* image, int x, int y, int red, int green, int blue, int alpha) {
    if (!InsideImage(image, x, y) || image->format.blockCompression != 0) return -1;
    uint32_t value = ColorFromFormat(&image->format, red, green, blue, alpha);
    uint8_t* p = PixelAddress(image, x, y);
    switch (image->format.pixelByteSize) {
    case 1: *p = uint8_t(value); break;
    case 2: { uint16_t v = uint16_t(value); memcpy(p, &v, 2); break; }
    // A 3-byte pixel stores its low 16 bits first, then bits 16..23 in the third byte;
    // GetImagePixel reads it back the same way.
    case 3: { uint16_t v = uint16_t(value); memcpy(p, &v, 2); p[2] = uint8_t(value >> 16); break; }
    case 4: memcpy(p, &value, 4); break;
    default: return -1;
    }
    return 0;
}

int GetImagePixel(const ImageData* image, int x, int y, int* red, int* green, int* blue, int* alpha) {
    if (!InsideImage(image, x, y) || image->format.blockCompression != 0) return -1;
    const uint8_t* p = PixelAddress(image, x, y);
    const ColorFormat* f = &image->format;
    // Indexed pixels are looked up in the format's palette, whose entries are stored blue, green,
    // red, alpha.
    if (IsIndexedFormat(f)) {
        const uint8_t* entry = f->palette[*p];
        if (red) *red = entry[2];
        if (green) *green = entry[1];
        if (blue) *blue = entry[0];
        if (alpha) *alpha = entry[3];
        return 0;
    }
    uint32_t value = 0;
    switch (f->pixelByteSize) {
    case 1: value = *p; break;
    case 2: { uint16_t v; memcpy(&v, p, 2); value = v; break; }
    case 3: { uint16_t v; memcpy(&v, p, 2); value = v | uint32_t(p[2]) << 16; break; }
    case 4: memcpy(&value, p, 4); break;
    default: return -1;
    }
    // Other values are split by the format's channel layout; output pointers left null are skipped
    // there as well.
    return SplitColorByFormat(f, value, red, green, blue, alpha);
}
