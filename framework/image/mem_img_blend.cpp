// Software images drawn onto software images under a blend mode.
#include "framework/image/mem_img_blend.h"

#include <cstddef>
#include <cstring>

#include "framework/image/color_format_internal.h"

namespace {

// KEEP never reaches Combine: BlendMemImg returns before clipping when a mode maps to it.
enum Rule { PLAIN, ALPHA, ADD, SUBTRACT, MULTIPLY, KEEP, INVERT };

// Blend mode -> rule; modes 5, 10 and 11 combine as the modes they vary.
const Rule kModeRules[12] = {PLAIN, ALPHA, ADD, SUBTRACT, MULTIPLY, ADD, PLAIN, PLAIN, KEEP, INVERT, ALPHA, MULTIPLY};

struct Color {
    int c[3];   // red, green, blue, 0..255
};

// value x k / 255, rounded.
int Scale(int value, int k) { return (value * k + 127) / 255; }

// From a toward b by k / 255.
int Mix(int a, int b, int k) { return (a * (255 - k) + b * k + 127) / 255; }

int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// One channel of the destination after the source has been laid over it
// with the given coverage (0..255).
int Combine(Rule rule, int d, int s, int cover, int param) {
    switch (rule) {
    case PLAIN:
        return Mix(d, s, cover);
    case ALPHA:
        return Mix(d, s, Scale(cover, param));
    case ADD:
        return Clamp(d + Scale(s, Scale(cover, param)));
    case SUBTRACT:
        return Clamp(d - Scale(s, Scale(cover, param)));
    case MULTIPLY:
        return Scale(d, 255 - cover + Scale(s, cover));
    case INVERT:
        return Mix(d, Scale(s, 255 - d), cover);
    default:
        return d;
    }
}

uint32_t ReadRaw(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    memcpy(&v, p, bytes);   // little-endian: the low bytes are the pixel
    return v;
}

// Only the low bytes of v are written, as many as the pixel has.
void WriteRaw(uint8_t* p, int bytes, uint32_t v) { memcpy(p, &v, bytes); }

// The part of both images the draw touches: destination rectangle and the
// source point that lands on its top-left corner.
struct Span {
    int left, top, right, bottom;
    int sourceX, sourceY;
};

bool ClipSpan(Span* span, const MemImgHeader* dest, int destX, int destY, const MemImgHeader* source,
              const MemImgRect* sourceRect, const MemImgRect* clip) {
    // The source rectangle is first clipped to the source image.
    MemImgRect from = sourceRect ? *sourceRect : MemImgRect{0, 0, source->width, source->height};
    if (from.left < 0) from.left = 0;
    if (from.top < 0) from.top = 0;
    if (from.right > source->width) from.right = source->width;
    if (from.bottom > source->height) from.bottom = source->height;
    // Moving the source's left/top edge moves the destination with it.
    int64_t left = int64_t(destX) + from.left - (sourceRect ? sourceRect->left : 0);
    int64_t top = int64_t(destY) + from.top - (sourceRect ? sourceRect->top : 0);
    // The destination extent equals the clipped source size, and is then clipped to clip, to 0 and
    // to the destination size.
    int64_t right = left + from.right - from.left, bottom = top + from.bottom - from.top;
    MemImgRect area = clip ? *clip : MemImgRect{0, 0, dest->width, dest->height};
    int64_t l = left, t = top;
    if (l < area.left) l = area.left;
    if (t < area.top) t = area.top;
    if (l < 0) l = 0;
    if (t < 0) t = 0;
    if (right > area.right) right = area.right;
    if (bottom > area.bottom) bottom = area.bottom;
    if (right > dest->width) right = dest->width;
    if (bottom > dest->height) bottom = dest->height;
    if (l >= right || t >= bottom) return false;
    *span = Span{int(l), int(t), int(right), int(bottom), int(from.left + (l - left)), int(from.top + (t - top))};
    return true;
}

struct Side {
    const ColorFormat* format;
    int bytes;
};

// Coverage of a source pixel, 0..255.
int Coverage(const Side& from, uint32_t raw, uint32_t transparent, int useTransparent) {
    if (!useTransparent) return 255;
    const ColorFormat* f = from.format;
    if (f->alphaWidth != 0) return DecodeChannel(raw, f->alphaMask, f->alphaWidth, f->alphaShift);
    // Only the pixel's own bytes of both values are compared; a 2-byte pixel uses mask 0xFFFF.
    uint32_t pixelMask = from.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * from.bytes)) - 1;
    return (raw & pixelMask) == (transparent & pixelMask) ? 0 : 255;
}

void BlendPixel(Rule rule, const Side& to, uint8_t* p, const Side& from, uint32_t raw, int cover, int param) {
    Color s, d;
    int alpha = 0;
    SplitColorByFormat(from.format, raw, &s.c[0], &s.c[1], &s.c[2], nullptr);
    uint32_t old = ReadRaw(p, to.bytes);
    // The destination's alpha is read so that it is written back unchanged.
    SplitColorByFormat(to.format, old, &d.c[0], &d.c[1], &d.c[2], &alpha);
    for (int i = 0; i < 3; i++) d.c[i] = Combine(rule, d.c[i], s.c[i], cover, param);
    // The destination keeps its own alpha and filler bits.
    uint32_t filler = to.format->fillerMask;
    uint32_t value = (ColorFromFormat(to.format, d.c[0], d.c[1], d.c[2], alpha) & ~filler) | (old & filler);
    WriteRaw(p, to.bytes, value);
}

}  // namespace

int BlendMemImg(MemImgHeader* dest, int destX, int destY, const MemImgHeader* source, const MemImgRect* sourceRect,
                const MemImgRect* clip, int useTransparent, int blendMode, int blendParam) {
    if (!IsMemImgValid(dest) || !IsMemImgValid(source) || blendMode < 0 || blendMode >= 12) return -1;
    Side to{dest->base->format, dest->base->format->pixelByteSize};
    Side from{source->base->format, source->base->format->pixelByteSize};
    if (IsIndexedFormat(to.format) || IsIndexedFormat(from.format)) return -1;
    Rule rule = kModeRules[blendMode];
    Span span;
    if (rule == KEEP || !ClipSpan(&span, dest, destX, destY, source, sourceRect, clip)) return 0;
    // The parameter is clamped to 0..255: -10 gives 0, 300 gives 255.
    int param = Clamp(blendParam);
    uint32_t transparent = source->base->transparentColor;
    for (int y = span.top; y < span.bottom; y++) {
        uint8_t* p = dest->pixels + ptrdiff_t(y) * dest->base->pitch + ptrdiff_t(span.left) * to.bytes;
        // The source row is sourceY plus the distance from the span's top row.
        const uint8_t* q = source->pixels + ptrdiff_t(span.sourceY + y - span.top) * source->base->pitch +
                           ptrdiff_t(span.sourceX) * from.bytes;
        for (int x = span.left; x < span.right; x++, p += to.bytes, q += from.bytes) {
            uint32_t raw = ReadRaw(q, from.bytes);
            int cover = Coverage(from, raw, transparent, useTransparent);
            // Pixels with zero coverage are skipped, leaving the destination bytes untouched.
            if (cover != 0) BlendPixel(rule, to, p, from, raw, cover, param);
        }
    }
    return 0;
}
