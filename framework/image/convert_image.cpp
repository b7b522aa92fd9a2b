// Converting a rectangle of pixels from one ColorFormat into another.
//
// Every pair goes through decode (8-bit channels) and encode, as the color
// values do. The pairs that fill textures skip that: X8R8G8B8 / A8R8G8B8
// sources into texture layouts take the row kernels (color key included),
// equal layouts copy rows, and other 32-bit sources with 8-bit channels go
// through shift-and-mask kernels in vector code (AVX2 where the processor
// has it). All of them give the same values as decode and encode.
#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "framework/image/color_format.h"
#include "framework/image/color_format_internal.h"
#include "framework/image/convert_kernels.h"

namespace {

struct Rect {
    int x, y, width, height;
};

struct Rgba {
    int r, g, b, a;
};

bool UsableSurface(const PixelSurface* s) {
    if (!s || !s->format || !s->pixels || s->width < 0 || s->height < 0) return false;
    int bytes = s->format->pixelByteSize;
    return bytes >= 1 && bytes <= 4 && s->format->blockCompression == 0 &&
           s->pitch >= int64_t(s->width) * bytes;
}

// Clips the source rectangle to [0, limitW) x [0, limitH) and moves the
// destination point by as much as the rectangle's corner moved.
void ClipTo(Rect* r, int* destX, int* destY, int limitW, int limitH) {
    int64_t x = r->x, y = r->y, w = r->width, h = r->height, dx = *destX, dy = *destY;
    if (x < 0) {
        w += x;
        dx -= x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        dy -= y;
        y = 0;
    }
    if (x + w > limitW) w = limitW - x;
    if (y + h > limitH) h = limitH - y;
    bool empty = w <= 0 || h <= 0 || dx > INT32_MAX || dy > INT32_MAX;
    *r = empty ? Rect{0, 0, 0, 0} : Rect{int(x), int(y), int(w), int(h)};
    *destX = empty ? 0 : int(dx);
    *destY = empty ? 0 : int(dy);
}

uint8_t* Row(const PixelSurface* s, int x, int y) {
    return static_cast<uint8_t*>(s->pixels) + ptrdiff_t(y) * s->pitch + ptrdiff_t(x) * s->format->pixelByteSize;
}

uint32_t ReadRaw(const uint8_t* p, int bytes) {
    switch (bytes) {
    case 1: return p[0];
    case 2: return uint32_t(p[0]) | uint32_t(p[1]) << 8;
    case 3: return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default: { uint32_t v; memcpy(&v, p, 4); return v; }
    }
}

void WriteRaw(uint8_t* p, int bytes, uint32_t v) {
    switch (bytes) {
    case 1: p[0] = uint8_t(v); break;
    case 2: p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); break;
    case 3: p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); break;
    default: memcpy(p, &v, 4); break;
    }
}

// Decodes the pixels of one format: channels of up to 8 bits through tables
// built once per conversion, wider ones by the decoding rule itself.
class Decoder {
public:
    explicit Decoder(const ColorFormat* f) : f_(f), indexed_(IsIndexedFormat(f)) {
        opaque_ = f->alphaWidth == 0 || IsSingleChannelFormat(f);
        const uint8_t widths[4] = {f->redWidth, f->greenWidth, f->blueWidth, f->alphaWidth};
        const uint8_t shifts[4] = {f->redShift, f->greenShift, f->blueShift, f->alphaShift};
        const uint32_t masks[4] = {f->redMask, f->greenMask, f->blueMask, f->alphaMask};
        tables_ = !indexed_;
        for (int c = 0; c < 4; c++) {
            // A table covers exactly the run of the mask, nothing beyond it.
            if (widths[c] > 8 || masks[c] != ((1u << widths[c]) - 1) << shifts[c]) tables_ = false;
            if (!tables_) break;
            uint32_t top = widths[c] ? (1u << widths[c]) - 1 : 0;
            for (uint32_t v = 0; v <= top; v++) table_[c][v] = uint8_t(top ? v * 255 / top : 0);
        }
    }

    Rgba operator()(uint32_t raw) const {
        const ColorFormat* f = f_;
        if (indexed_) {
            const uint8_t* e = f->palette[raw & 0xFF];
            return Rgba{e[2], e[1], e[0], 255};
        }
        Rgba c;
        if (tables_) {
            c.r = table_[0][(raw & f->redMask) >> f->redShift];
            c.g = table_[1][(raw & f->greenMask) >> f->greenShift];
            c.b = table_[2][(raw & f->blueMask) >> f->blueShift];
            c.a = table_[3][(raw & f->alphaMask) >> f->alphaShift];
        } else {
            SplitColorByFormat(f, raw, &c.r, &c.g, &c.b, &c.a);
        }
        if (opaque_) c.a = 255;
        return c;
    }

private:
    const ColorFormat* f_;
    bool indexed_, opaque_, tables_;
    uint8_t table_[4][256];
};

bool SameLayout(const ColorFormat* a, const ColorFormat* b) {
    return a->pixelByteSize == b->pixelByteSize && a->redMask == b->redMask && a->greenMask == b->greenMask &&
           a->blueMask == b->blueMask && a->alphaMask == b->alphaMask && a->fillerMask == b->fillerMask &&
           !IsIndexedFormat(a) && !IsIndexedFormat(b);
}

// 32-bit source pixels with 8-bit red, green, blue (and alpha or none).
bool IsByteChannels32(const ColorFormat* f) {
    return f->pixelByteSize == 4 && f->redMask == 0xFFu << f->redShift && f->greenMask == 0xFFu << f->greenShift &&
           f->blueMask == 0xFFu << f->blueShift && (f->alphaMask == 0 || f->alphaMask == 0xFFu << f->alphaShift) &&
           f->redWidth == 8 && f->greenWidth == 8 && f->blueWidth == 8 && !IsSingleChannelFormat(f);
}

bool Aligned(const PixelSurface* s, int bytes) {
    return reinterpret_cast<uintptr_t>(s->pixels) % bytes == 0 && s->pitch % bytes == 0;
}

bool IsPlainDirect(const ColorFormat* f) {
    return (f->pixelByteSize == 2 || f->pixelByteSize == 4) && !IsSingleChannelFormat(f) && f->redWidth <= 8 &&
           f->greenWidth <= 8 && f->blueWidth <= 8 && f->alphaWidth <= 8;
}

// One channel of the byte-channel kernels: the top bits of a source byte
// moved to their place in the destination.
struct ChannelMove {
    uint32_t sourceShift, keep, destShift;
};

ChannelMove MoveFor(int sourceShift, int width, int destShift) {
    if (width == 0) return ChannelMove{0, 0, 0};
    return ChannelMove{uint32_t(sourceShift + 8 - width), (1u << width) - 1, uint32_t(destShift)};
}

struct ByteKernel {
    ChannelMove c[4];
    uint32_t constant;  // filler bits, and an opaque alpha when the source has none
};

// The kernels below take the same shifts and masks for every pixel of a
// call, so each vector shift takes one count for all lanes.
//
// Channels that sit in the same bits of both layouts: keep them, set the rest.
ZV_KERNEL_BODY void KeepBitsRowBody(uint32_t* __restrict out, const uint32_t* __restrict in, int count, uint32_t keep,
                                    uint32_t constant) {
    for (int i = 0; i < count; i++) out[i] = (in[i] & keep) | constant;
}

ZV_KERNEL_FORMS(KeepBitsRow, (uint32_t * out, const uint32_t* in, int count, uint32_t keep, uint32_t constant),
                (out, in, count, keep, constant))

// Every channel moves down (or stays): one shift and one mask each.
struct DownMoves {
    uint32_t shift[4], mask[4], constant;
};

ZV_KERNEL_BODY uint32_t MoveDown(uint32_t p, const DownMoves& m) {
    return ((p >> m.shift[0]) & m.mask[0]) | ((p >> m.shift[1]) & m.mask[1]) | ((p >> m.shift[2]) & m.mask[2]) |
           ((p >> m.shift[3]) & m.mask[3]) | m.constant;
}

ZV_KERNEL_BODY void MoveDownRow32Body(uint32_t* __restrict out, const uint32_t* __restrict in, int count,
                                      DownMoves m) {
    for (int i = 0; i < count; i++) out[i] = MoveDown(in[i], m);
}

ZV_KERNEL_FORMS(MoveDownRow32, (uint32_t * out, const uint32_t* in, int count, DownMoves m), (out, in, count, m))

void MoveDownRow16Plain(uint16_t* out, const uint32_t* in, int count, const DownMoves& m) {
    for (int i = 0; i < count; i++) out[i] = uint16_t(MoveDown(in[i], m));
}

// Left to itself the compiler narrows each channel to 16 bits on its own;
// here the channels are combined in 32-bit lanes and packed once. Only the
// channels the destination has (N) and a constant when there is one (C)
// cost instructions.
template <int N, bool C>
__attribute__((target("avx2"))) inline __m256i MoveDown8(__m256i p, const __m128i* shift, const __m256i* mask,
                                                         __m256i constant) {
    __m256i v = _mm256_and_si256(_mm256_srl_epi32(p, shift[0]), mask[0]);
    for (int c = 1; c < N; c++) v = _mm256_or_si256(v, _mm256_and_si256(_mm256_srl_epi32(p, shift[c]), mask[c]));
    return C ? _mm256_or_si256(v, constant) : v;
}

template <int N, bool C>
__attribute__((target("avx2"))) void MoveDownRow16Avx2(uint16_t* out, const uint32_t* in, int count,
                                                       const DownMoves& m) {
    __m128i shift[4];
    __m256i mask[4];
    int n = 0;
    for (int c = 0; c < 4; c++) {
        if (m.mask[c] == 0) continue;
        shift[n] = _mm_cvtsi32_si128(int(m.shift[c]));
        mask[n++] = _mm256_set1_epi32(int(m.mask[c]));
    }
    __m256i constant = _mm256_set1_epi32(int(m.constant));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + 8));
        a = MoveDown8<N, C>(a, shift, mask, constant);
        b = MoveDown8<N, C>(b, shift, mask, constant);
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    MoveDownRow16Plain(out + i, in + i, count - i, m);
}

void MoveDownRow16(uint16_t* out, const uint32_t* in, int count, const DownMoves& m) {
    const bool avx2 = ConvertKernelsUseVector();
    int channels = 0;
    for (uint32_t mask : m.mask) channels += mask != 0;
    if (!avx2 || channels < 3) return MoveDownRow16Plain(out, in, count, m);
    bool constant = m.constant != 0;
    if (channels == 3)
        (constant ? MoveDownRow16Avx2<3, true> : MoveDownRow16Avx2<3, false>)(out, in, count, m);
    else
        (constant ? MoveDownRow16Avx2<4, true> : MoveDownRow16Avx2<4, false>)(out, in, count, m);
}

// Any order of channels (ABGR and the like).
template <typename Out>
ZV_KERNEL_BODY void MoveAnyRowBody(Out* __restrict out, const uint32_t* __restrict in, int count, ByteKernel k) {
    for (int i = 0; i < count; i++) {
        uint32_t p = in[i];
        uint32_t v = k.constant;
        for (int c = 0; c < 4; c++) v |= ((p >> k.c[c].sourceShift) & k.c[c].keep) << k.c[c].destShift;
        out[i] = Out(v);
    }
}

template <typename Out>
ZV_KERNEL_AVX2 void MoveAnyRowAvx2(Out* out, const uint32_t* in, int count, ByteKernel k) {
    MoveAnyRowBody(out, in, count, k);
}

template <typename Out>
ZV_KERNEL_BASE void MoveAnyRowBase(Out* out, const uint32_t* in, int count, ByteKernel k) {
    MoveAnyRowBody(out, in, count, k);
}

template <typename Out>
void MoveAnyRow(Out* out, const uint32_t* in, int count, ByteKernel k) {
    if (ConvertKernelsUseVector()) return MoveAnyRowAvx2(out, in, count, k);
    MoveAnyRowBase(out, in, count, k);
}

// 32-bit layouts whose channels are whole bytes in another order: one byte
// shuffle per eight pixels. control[i] is the source byte of destination
// byte i of four pixels (0x80: none).
__attribute__((target("avx2"))) void ShuffleBytesRowAvx2(uint32_t* out, const uint32_t* in, int count,
                                                         const uint8_t control[16], uint32_t constant) {
    __m256i shuffle = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(control)));
    __m256i fill = _mm256_set1_epi32(int(constant));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        __m256i v = _mm256_or_si256(_mm256_shuffle_epi8(p, shuffle), fill);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), v);
    }
    for (; i < count; i++) {
        uint32_t v = constant;
        for (int b = 0; b < 4; b++)
            if (control[b] != 0x80) v |= ((in[i] >> (8 * control[b])) & 0xFF) << (8 * b);
        out[i] = v;
    }
}

// The shuffle control when every channel moves as a whole byte.
bool AsByteShuffle(const ByteKernel& k, uint8_t control[16]) {
    memset(control, 0x80, 16);
    for (const ChannelMove& c : k.c) {
        if (c.keep == 0) continue;
        if (c.keep != 0xFF || c.sourceShift % 8 != 0 || c.destShift % 8 != 0) return false;
        for (int pixel = 0; pixel < 4; pixel++)
            control[pixel * 4 + c.destShift / 8] = uint8_t(pixel * 4 + c.sourceShift / 8);
    }
    return ConvertKernelsUseVector();
}

ByteKernel KernelFor(const ColorFormat* s, const ColorFormat* d) {
    ByteKernel k;
    k.c[0] = MoveFor(s->redShift, d->redWidth, d->redShift);
    k.c[1] = MoveFor(s->greenShift, d->greenWidth, d->greenShift);
    k.c[2] = MoveFor(s->blueShift, d->blueWidth, d->blueShift);
    k.constant = d->fillerMask;
    if (s->alphaWidth == 8) {
        k.c[3] = MoveFor(s->alphaShift, d->alphaWidth, d->alphaShift);
    } else {
        k.c[3] = ChannelMove{0, 0, 0};
        k.constant |= EncodeChannel(255, d->alphaWidth, d->alphaShift);
    }
    return k;
}

// The kernel as down moves, when no channel has to move up.
bool AsDownMoves(const ByteKernel& k, DownMoves* m, uint32_t* keep) {
    *keep = 0;
    m->constant = k.constant;
    for (int c = 0; c < 4; c++) {
        if (k.c[c].sourceShift < k.c[c].destShift) return false;
        m->shift[c] = k.c[c].sourceShift - k.c[c].destShift;
        m->mask[c] = k.c[c].keep << k.c[c].destShift;
        if (m->shift[c] == 0) *keep |= m->mask[c];
    }
    return true;
}

void ConvertByteChannels(const PixelSurface* dest, int tx, int ty, const PixelSurface* source, Rect r) {
    ByteKernel k = KernelFor(source->format, dest->format);
    DownMoves m;
    uint32_t keep;
    bool down = AsDownMoves(k, &m, &keep);
    bool wide = dest->format->pixelByteSize == 4;
    bool keepOnly = down && wide && m.mask[0] + m.mask[1] + m.mask[2] + m.mask[3] == keep;
    uint8_t control[16];
    bool shuffle = !down && wide && AsByteShuffle(k, control);
    for (int row = 0; row < r.height; row++) {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(Row(source, r.x, r.y + row));
        uint8_t* out = Row(dest, tx, ty + row);
        if (keepOnly)
            KeepBitsRow(reinterpret_cast<uint32_t*>(out), in, r.width, keep, m.constant);
        else if (down && wide)
            MoveDownRow32(reinterpret_cast<uint32_t*>(out), in, r.width, m);
        else if (down)
            MoveDownRow16(reinterpret_cast<uint16_t*>(out), in, r.width, m);
        else if (shuffle)
            ShuffleBytesRowAvx2(reinterpret_cast<uint32_t*>(out), in, r.width, control, k.constant);
        else if (wide)
            MoveAnyRow(reinterpret_cast<uint32_t*>(out), in, r.width, k);
        else
            MoveAnyRow(reinterpret_cast<uint16_t*>(out), in, r.width, k);
    }
}

int ConvertGeneral(const PixelSurface* dest, int tx, int ty, const PixelSurface* source, Rect r,
                   const ConvertTransparency* t) {
    const ColorFormat* s = source->format;
    const ColorFormat* d = dest->format;
    int sb = s->pixelByteSize, db = d->pixelByteSize;
    bool destIndexed = IsIndexedFormat(d), copyIndex = destIndexed && IsIndexedFormat(s);
    const PixelSurface* alphaImage = t ? t->alphaImage : nullptr;
    Decoder decode(s), decodeAlpha(alphaImage ? alphaImage->format : s);
    int highest = 0;
    for (int row = 0; row < r.height; row++) {
        const uint8_t* in = Row(source, r.x, r.y + row);
        const uint8_t* alphaIn = alphaImage ? Row(alphaImage, r.x, r.y + row) : nullptr;
        uint8_t* out = Row(dest, tx, ty + row);
        for (int i = 0; i < r.width; i++, in += sb, out += db) {
            uint32_t raw = ReadRaw(in, sb);
            uint32_t value;
            if (copyIndex) {
                value = raw & 0xFF;
            } else {
                Rgba c = decode(raw);
                if (alphaIn) {
                    int ab = alphaImage->format->pixelByteSize;
                    c.a = decodeAlpha(ReadRaw(alphaIn + ptrdiff_t(i) * ab, ab)).b;
                }
                if (t && t->keyOn && uint32_t(c.r << 16 | c.g << 8 | c.b) == (t->keyColor & 0xFFFFFF)) c.a = 0;
                if (t && t->destKeyOn && d->alphaWidth == 0 && c.a == 0)
                    value = t->destKeyValue;
                else
                    value = ColorFromFormat(d, c.r, c.g, c.b, c.a);
            }
            if (destIndexed && int(value & 0xFF) > highest) highest = int(value & 0xFF);
            WriteRaw(out, db, value);
        }
    }
    return highest;
}

// True when transparency cannot change a pixel of this pair.
bool TransparencyIdle(const PixelSurface* source, const ConvertTransparency* t) {
    if (!t) return true;
    return !t->alphaImage && !t->keyOn && !(t->destKeyOn && source->format->alphaWidth != 0);
}

// At most a color key takes part: no alpha image, and no destination key
// that could replace a pixel.
bool KeyAtMost(const PixelSurface* dest, const ConvertTransparency* t) {
    return !t || (!t->alphaImage && (!t->destKeyOn || dest->format->alphaWidth != 0));
}

// The row kernel of the pair when it has one and the rows allow it.
RowKernel KernelForRows(const PixelSurface* dest, const PixelSurface* source, const ConvertTransparency* t,
                        RowKernelArgs* args) {
    if (!KeyAtMost(dest, t) || !Aligned(source, 4) || !Aligned(dest, dest->format->pixelByteSize)) return nullptr;
    return FindRowKernel(source->format, dest->format, t && t->keyOn, t ? t->keyColor : 0, args);
}

int ConvertFast(const PixelSurface* dest, Rect d, const PixelSurface* source, Rect r,
                const ConvertTransparency* transparency) {
    RowKernelArgs args;
    RowKernel kernel = KernelForRows(dest, source, transparency, &args);
    if (kernel) {
        for (int row = 0; row < r.height; row++)
            kernel(Row(dest, d.x, d.y + row), reinterpret_cast<const uint32_t*>(Row(source, r.x, r.y + row)), r.width,
                   &args);
        return 0;
    }
    const ColorFormat* sf = source->format;
    const ColorFormat* df = dest->format;
    if (TransparencyIdle(source, transparency)) {
        // Filler bits are set in every encoded value, so layouts with filler
        // go through the kernel, which sets them.
        if (SameLayout(sf, df) && df->fillerMask == 0) {
            for (int row = 0; row < r.height; row++)
                memmove(Row(dest, d.x, d.y + row), Row(source, r.x, r.y + row), size_t(r.width) * sf->pixelByteSize);
            return 0;
        }
        if (IsByteChannels32(sf) && IsPlainDirect(df) && Aligned(source, 4) && Aligned(dest, df->pixelByteSize)) {
            ConvertByteChannels(dest, d.x, d.y, source, r);
            return 0;
        }
    }
    return ConvertGeneral(dest, d.x, d.y, source, r, transparency);
}

int ConvertRect(const PixelSurface* dest, int destX, int destY, const PixelSurface* source, int x, int y, int width,
                int height, const ConvertTransparency* transparency, bool fastPaths) {
    if (!UsableSurface(dest) || !UsableSurface(source)) return -1;
    const PixelSurface* alphaImage = transparency ? transparency->alphaImage : nullptr;
    if (alphaImage && !UsableSurface(alphaImage)) return -1;
    Rect r{x, y, width, height};
    ClipTo(&r, &destX, &destY, source->width, source->height);
    if (alphaImage) ClipTo(&r, &destX, &destY, alphaImage->width, alphaImage->height);
    // Clip against the destination by moving its point into range.
    Rect d{destX, destY, r.width, r.height};
    int sourceX = r.x, sourceY = r.y;
    ClipTo(&d, &sourceX, &sourceY, dest->width, dest->height);
    r = Rect{sourceX, sourceY, d.width, d.height};
    if (r.width <= 0 || r.height <= 0) return 0;
    if (fastPaths) return ConvertFast(dest, d, source, r, transparency);
    return ConvertGeneral(dest, d.x, d.y, source, r, transparency);
}

}  // namespace

int ConvertImageRect(const PixelSurface* dest, int destX, int destY, const PixelSurface* source, int x, int y,
                     int width, int height, const ConvertTransparency* transparency) {
    return ConvertRect(dest, destX, destY, source, x, y, width, height, transparency, true);
}

int ConvertImageRectGeneral(const PixelSurface* dest, int destX, int destY, const PixelSurface* source, int x, int y,
                            int width, int height, const ConvertTransparency* transparency) {
    return ConvertRect(dest, destX, destY, source, x, y, width, height, transparency, false);
}
