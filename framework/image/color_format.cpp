// Building ColorFormat records: from a depth and four masks, the fixed
// layouts, and the two shared catalogues (Direct3D format numbers and the
// software image kinds).
#include "framework/image/color_format.h"

#include <cstring>

namespace {

// Lowest set bit and the run of set bits from there (later set bits are not
// counted); both 0 for an empty mask.
void MaskRun(uint32_t mask, uint8_t* shift, uint8_t* width) {
    *shift = 0;
    *width = 0;
    // __builtin_ctz is undefined for 0, so the empty mask returns first. Example: mask 0x07E0
    // gives ctz 5 and run 0x3F, and the lowest zero of the run is at bit 6, so shift 5 and width
    // 6.
    if (mask == 0) return;
    int s = __builtin_ctz(mask);
    uint32_t run = mask >> s;
    *shift = uint8_t(s);
    *width = uint8_t(run == 0xFFFFFFFFu ? 32 : __builtin_ctz(~run));
}

// A shift by 32 is undefined for uint32_t, so 32 and above return all ones directly. For example,
// 16 gives 0xFFFF.
uint32_t LowBits(int count) {
    if (count <= 0) return 0;
    return count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1;
}

// Only the masks and their shift and width are set here. Filler, depth and palette are left for
// the caller.
void SetChannels(ColorFormat* f, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    f->redMask = r;
    f->greenMask = g;
    f->blueMask = b;
    f->alphaMask = a;
    MaskRun(r, &f->redShift, &f->redWidth);
    MaskRun(g, &f->greenShift, &f->greenWidth);
    MaskRun(b, &f->blueShift, &f->blueWidth);
    MaskRun(a, &f->alphaShift, &f->alphaWidth);
}

// The masks describe a palette entry, which is wider than the one-byte pixel; IsIndexedFormat
// relies on that. The palette contents and fillerShift/fillerWidth are not touched.
void SetPaletteLayout(ColorFormat* f) {
    f->colorBitDepth = 8;
    f->pixelByteSize = 1;
    SetChannels(f, 0xFF0000, 0xFF00, 0xFF, 0);
    f->fillerMask = 0xFF000000u;
    f->blockCompression = 0;
}

// Kinds 2 and 3: every channel reads the one value of the pixel.
void SetSingleChannel(ColorFormat* f, int depth) {
    uint32_t mask = LowBits(depth);
    // The clear also zeroes the palette, the filler fields and blockCompression. All four masks
    // cover every pixel bit, so no filler remains. For example, depth 16 gives mask 0xFFFF, two
    // bytes, and shift 0 with width 16 for each channel.
    memset(f, 0, sizeof(*f));
    f->colorBitDepth = uint16_t(depth);
    f->pixelByteSize = uint16_t(depth / 8);
    SetChannels(f, mask, mask, mask, mask);
}

struct CatalogueRow {
    uint32_t number;
    int depth;
    uint32_t red, green, blue, alpha;
};

const CatalogueRow kD3dCatalogue[] = {
    {20, 24, 0xFF0000, 0xFF00, 0xFF, 0},                       // R8G8B8
    {21, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u},             // A8R8G8B8
    {22, 32, 0xFF0000, 0xFF00, 0xFF, 0},                       // X8R8G8B8
    {23, 16, 0xF800, 0x07E0, 0x001F, 0},                       // R5G6B5
    {24, 16, 0x7C00, 0x03E0, 0x001F, 0},                       // X1R5G5B5
    {25, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},                  // A1R5G5B5
    {26, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},                  // A4R4G4B4
    {27, 8, 0xE0, 0x1C, 0x03, 0},                              // R3G3B2
    {29, 16, 0xE0, 0x1C, 0x03, 0xFF00},                        // A8R3G3B2
    {30, 16, 0x0F00, 0x00F0, 0x000F, 0},                       // X4R4G4B4
    {31, 32, 0x3FF, 0xFFC00, 0x3FF00000, 0xC0000000u},         // A2B10G10R10
    {32, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000u},             // A8B8G8R8
    {33, 32, 0xFF, 0xFF00, 0xFF0000, 0},                       // X8B8G8R8
    {35, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000u},         // A2R10G10B10
};
// Slots are number minus D3D_FIRST. Numbers in the range with no row (28 and 34) keep g_D3dBuilt
// false and are looked up as null.
enum { D3D_FIRST = 20, D3D_LAST = 35 };

ColorFormat g_D3dFormats[D3D_LAST - D3D_FIRST + 1];
bool g_D3dBuilt[D3D_LAST - D3D_FIRST + 1];
bool g_D3dCatalogueReady;

// Kinds 0 and 1 by alpha and indexed flag, then kinds 2 and 3.
ColorFormat g_SoftFormats[10];
// Slot layout is given at the computation in SoftImageColorFormat. Slots 8 and 9 hold kinds 2 and
// 3.
bool g_SoftBuilt[10];

}  // namespace

// The filler is every bit of the depth that no channel claims. For example, depth 32 with masks
// 0xFF0000, 0xFF00, 0xFF and 0 gives filler 0xFF000000, shift 24, width 8. The palette is not
// touched, and the result is always 0.
int InitColorFormatFromMasks(ColorFormat* format, int depth, uint32_t redMask, uint32_t greenMask,
                             uint32_t blueMask, uint32_t alphaMask) {
    format->colorBitDepth = uint16_t(depth);
    format->pixelByteSize = uint16_t(depth / 8);
    format->blockCompression = 0;
    SetChannels(format, redMask, greenMask, blueMask, alphaMask);
    format->fillerMask = LowBits(depth) & ~(redMask | greenMask | blueMask | alphaMask);
    MaskRun(format->fillerMask, &format->fillerShift, &format->fillerWidth);
    return 0;
}

int InitPaletteColorFormat(ColorFormat* format) {
    SetPaletteLayout(format);
    return 0;
}

int InitGrayPaletteColorFormat(ColorFormat* format) {
    SetPaletteLayout(format);
    for (int i = 0; i < 256; i++) {
        // The palette order is blue, green, red, reserved, so entry i is the grey i with a
        // reserved byte of 0.
        format->palette[i][0] = format->palette[i][1] = format->palette[i][2] = uint8_t(i);
        format->palette[i][3] = 0;
    }
    return 0;
}

int InitXrgb32ColorFormat(ColorFormat* format) {
    format->colorBitDepth = 32;
    format->pixelByteSize = 4;
    SetChannels(format, 0xFF0000, 0xFF00, 0xFF, 0);
    format->fillerMask = 0xFF000000u;
    // Set by hand because SetChannels derives shift and width only for the four channels.
    format->fillerShift = 24;
    format->fillerWidth = 8;
    format->blockCompression = 0;
    return 0;
}

int InitArgb32ColorFormat(ColorFormat* format) {
    format->colorBitDepth = 32;
    format->pixelByteSize = 4;
    SetChannels(format, 0xFF0000, 0xFF00, 0xFF, 0xFF000000u);
    format->fillerMask = 0;
    format->blockCompression = 0;
    return 0;
}

int InitRgb24ColorFormat(ColorFormat* format) {
    format->colorBitDepth = 24;
    format->pixelByteSize = 3;
    SetChannels(format, 0xFF0000, 0xFF00, 0xFF, 0);
    format->fillerMask = 0;
    format->blockCompression = 0;
    return 0;
}

// The filler is recomputed only when the channel widths fall short of the depth. For example,
// depth 32 with three 8-bit channels and no alpha sums to 24, giving 0xFF000000. fillerShift and
// fillerWidth are left as they were.
void UpdateFillerBits(ColorFormat* format) {
    format->fillerMask = 0;
    int widths = format->redWidth + format->greenWidth + format->blueWidth + format->alphaWidth;
    if (widths == format->colorBitDepth) return;
    format->fillerMask = LowBits(format->colorBitDepth) &
                         ~(format->redMask | format->greenMask | format->blueMask | format->alphaMask);
}

const ColorFormat* ColorFormatForD3dFormat(uint32_t d3dFormat) {
    // The first call builds every catalogue row at once. Later calls only look up.
    if (!g_D3dCatalogueReady) {
        for (const CatalogueRow& row : kD3dCatalogue) {
            int slot = int(row.number) - D3D_FIRST;
            InitColorFormatFromMasks(&g_D3dFormats[slot], row.depth, row.red, row.green, row.blue, row.alpha);
            g_D3dBuilt[slot] = true;
        }
        g_D3dCatalogueReady = true;
    }
    // d3dFormat is unsigned, so the range test also rejects anything that would be negative as an
    // int. For example, 23 reads slot 3.
    if (d3dFormat < D3D_FIRST || d3dFormat > D3D_LAST || !g_D3dBuilt[d3dFormat - D3D_FIRST]) return nullptr;
    return &g_D3dFormats[d3dFormat - D3D_FIRST];
}

const ColorFormat* SoftImageColorFormat(int kind, int alpha, int indexed) {
    if (kind < 0 || kind > 3) return nullptr;
    // Kind 0 uses slots 0..3 and kind 1 uses slots 4..7, with alpha adding 2 and indexed adding 1;
    // kinds 2 and 3 use slots 8 and 9. For example, kind 1 with alpha and not indexed is slot 6.
    int slot = kind >= 2 ? 6 + kind : kind * 4 + (alpha ? 2 : 0) + (indexed ? 1 : 0);
    ColorFormat* f = &g_SoftFormats[slot];
    if (g_SoftBuilt[slot]) return f;
    if (kind >= 2) {
        SetSingleChannel(f, kind == 2 ? 8 : 16);
    } else {
        uint32_t r = kind == 0 ? 0xF800 : 0xFF0000, g = kind == 0 ? 0x07E0 : 0xFF00, b = kind == 0 ? 0x001F : 0xFF;
        // For kind 0 the alpha sits in bits 16..23, above the 16-bit color.
        uint32_t a = !alpha ? 0 : kind == 0 ? 0xFF0000 : 0xFF000000u;
        // Example: kind 0 with alpha has depth 32, so the filler is LowBits(32) & ~0xFFFFFF =
        // 0xFF000000. Indexed gives one-byte pixels whose masks are wider than the byte, which
        // IsIndexedFormat reads as a palette index. There is then no filler, since LowBits(8) is
        // covered.
        int depth = indexed ? 8 : kind == 0 && !alpha ? 16 : 32;
        InitColorFormatFromMasks(f, depth, r, g, b, a);
    }
    // The flag is set only after the record is filled. The record is then reused for the rest of
    // the process.
    g_SoftBuilt[slot] = true;
    return f;
}
