// Color values: encoding 8-bit channels into pixel values of a ColorFormat,
// decoding them back, and the screen format's colors for the application.
#include "framework/image/color_format.h"
#include "framework/image/color_format_internal.h"

uint32_t EncodeChannel(int value, int width, int shift) {
    uint32_t v = uint32_t(value) & 0xFF;
    if (width <= 0) return 0;
    if (width <= 8) return (v >> (8 - width)) << shift;
    // Wider channels repeat the 8 bits downwards, so 255 stays all ones.
    uint64_t repeated = 0;
    int bits = 0;
    while (bits < width) {
        repeated = (repeated << 8) | v;
        bits += 8;
    }
    repeated >>= bits - width;
    return uint32_t(repeated << shift);
}

int DecodeChannel(uint32_t value, uint32_t mask, int width, int shift) {
    if (width <= 0) return 0;
    uint64_t top = width >= 32 ? 0xFFFFFFFFull : (1ull << width) - 1;
    uint64_t raw = (value & mask) >> shift;
    return int(raw * 255 / top);
}

bool IsSingleChannelFormat(const ColorFormat* f) {
    return f->redMask != 0 && f->redMask == f->greenMask && f->redMask == f->blueMask;
}

// A one-byte pixel is a palette index when the channel masks describe a
// palette entry (wider than the pixel); R3G3B2 and the 8-bit single-channel
// layout keep their channels in the byte itself.
bool IsIndexedFormat(const ColorFormat* f) {
    return f->pixelByteSize == 1 && ((f->redMask | f->greenMask | f->blueMask) >> 8) != 0;
}

int GrayLevel(int red, int green, int blue) {
    return ((red & 0xFF) * 299 + (green & 0xFF) * 587 + (blue & 0xFF) * 114) / 1000;
}

int NearestPaletteIndex(const ColorFormat* format, int red, int green, int blue) {
    int r = red & 0xFF, g = green & 0xFF, b = blue & 0xFF;
    uint32_t best = 0xFFFFFF;
    int bestIndex = 0;
    for (int i = 0; i < 256; i++) {
        const uint8_t* e = format->palette[i];
        int db = e[0] - b, dg = e[1] - g, dr = e[2] - r;
        uint32_t distance = uint32_t(db * db + dg * dg + dr * dr);
        if (distance < best) {
            best = distance;
            bestIndex = i;
        }
    }
    return bestIndex;
}

uint32_t ColorFromFormat(const ColorFormat* format, int red, int green, int blue, int alpha) {
    if (IsIndexedFormat(format)) return uint32_t(NearestPaletteIndex(format, red, green, blue));
    // One value serves every channel: store the grey level once instead of
    // adding four channels on top of each other.
    if (IsSingleChannelFormat(format))
        return EncodeChannel(GrayLevel(red, green, blue), format->redWidth, format->redShift);
    uint32_t value = EncodeChannel(red, format->redWidth, format->redShift) |
                     EncodeChannel(green, format->greenWidth, format->greenShift) |
                     EncodeChannel(blue, format->blueWidth, format->blueShift) | format->fillerMask;
    if (format->alphaWidth != 0) value |= EncodeChannel(alpha, format->alphaWidth, format->alphaShift);
    return value;
}

int SplitColorByFormat(const ColorFormat* format, uint32_t value, int* red, int* green, int* blue, int* alpha) {
    if (red) *red = DecodeChannel(value, format->redMask, format->redWidth, format->redShift);
    if (green) *green = DecodeChannel(value, format->greenMask, format->greenWidth, format->greenShift);
    if (blue) *blue = DecodeChannel(value, format->blueMask, format->blueWidth, format->blueShift);
    if (alpha) *alpha = DecodeChannel(value, format->alphaMask, format->alphaWidth, format->alphaShift);
    return 0;
}

const ColorFormat* ScreenColorFormatFor(int colorBits, int direct3DInUse) {
    if (direct3DInUse) return ColorFormatForD3dFormat(colorBits == 16 ? 23 : 22);
    return SoftImageColorFormat(colorBits == 16 ? 0 : 1, 0, 0);
}

// What graphics last told of the screen: zero until it does.
static struct {
    int colorBits, direct3DInUse;
} g_ImageScreen;

void SetImageScreenFormat(int colorBits, int direct3DInUse) {
    g_ImageScreen.colorBits = colorBits;
    g_ImageScreen.direct3DInUse = direct3DInUse;
}

int ImageScreenColorBits(void) { return g_ImageScreen.colorBits != 0 ? g_ImageScreen.colorBits : 16; }

const ColorFormat* ScreenColorFormat(void) {
    return ScreenColorFormatFor(ImageScreenColorBits(), g_ImageScreen.direct3DInUse);
}

uint32_t MakeColor(int red, int green, int blue) {
    const ColorFormat* f = ScreenColorFormat();
    return EncodeChannel(red, f->redWidth, f->redShift) | EncodeChannel(green, f->greenWidth, f->greenShift) |
           EncodeChannel(blue, f->blueWidth, f->blueShift) | f->fillerMask;
}

int SplitColor(uint32_t value, int* red, int* green, int* blue) {
    if (red == nullptr || green == nullptr || blue == nullptr) return -1;
    return SplitColorByFormat(ScreenColorFormat(), value, red, green, blue, nullptr);
}
