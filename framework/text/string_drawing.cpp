/*
 * Draws strings of text for the library. DrawFormattedText formats into a fixed buffer and hands
 * off to DrawTextWithFont. DrawTextWithFont decodes the bytes to code points, and DrawCodePoints
 * picks one of three ways to draw them: a two-pass subtraction emulation, the cache-texture path,
 * or the software path. LayoutText is the walk all of them share: it measures or places each
 * glyph, rendering the ones the cache lacks, and either draws parts of the cache texture under a
 * tint or writes cache pixels into a memory image through TargetPixels. Several steps change the
 * global tint, blend mode or draw area for a moment and set them back afterwards.
 */
#include "framework/text/string_drawing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/core/system_state.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/graphics/blend_tables.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/software_screen.h"
#include "framework/image/mem_img_blend.h"
#include "framework/text/font_handles.h"
#include "framework/text/glyph_cache.h"
#include "framework/text/text_decoding.h"
#include "framework/window/message_pump.h"
#include "zavik/zavik.h"

// vsnprintf cuts longer output to 2047 bytes plus the terminator, so a longer formatted string is
// drawn truncated.
enum { FORMAT_BUFFER = 2048 };

static const char kNoText[] = "描画する文字列のアドレスが無効です\n";

int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...) {
    if (!IsLibraryRunning()) return -1;
    if (format == nullptr) return WriteLog(kNoText);
    char buffer[FORMAT_BUFFER];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    RefreshDefaultFont();
    return DrawTextWithFont(x, y, buffer, color, GetDefaultFontHandle(), 0);
}

// Subtraction without the device's blend operation: invert the destination,
// add, and invert again.
static int DrawSubtractedText(int x, int y, const uint32_t* text, int count, uint32_t color, int font,
                              uint32_t edgeColor) {
    DrawSettings* s = &g_DrawSettings;
    int r = s->tintRed, g = s->tintGreen, b = s->tintBlue, param = s->blendParam;
    // The box runs from x to the draw area's right edge, and from y down to 3 pixels past the font
    // size; for example, size 16 at y 10 gives a bottom of 29.
    int right = g_ScreenControl.areaRight, bottom = y + GetFontSize(font) + 3;
    uint32_t white = MakeColor(255, 255, 255);
    // Only pass 0 draws the text, with BLEND_MODE_SECOND_ADD at the caller's parameter. Pass 1
    // only repeats the box and then sets subtraction at the caller's parameter. Because this
    // function is reached only when the caller's mode is subtraction, the blend settings and tint
    // end as they began.
    for (int pass = 0; pass < 2; ++pass) {
        SetDrawTint(255, 255, 255);
        SetBlendMode(ZV_BLEND_SUBTRACT, 255);
        DrawFilledBox(x, y, right, bottom, white);
        SetDrawTint(r, g, b);
        SetBlendMode(pass == 0 ? BLEND_MODE_SECOND_ADD : ZV_BLEND_SUBTRACT, param);
        if (pass == 0) DrawTextTextured(x, y, text, count, color, font, edgeColor);
    }
    return 0;
}

// The string's code points by the path the font and the settings ask for.
static int DrawCodePoints(int x, int y, const uint32_t* text, int count, uint32_t color, int font, uint32_t edgeColor) {
    const FontRecord* f = GetFontRecord(font);
    const DrawSettings* s = &g_DrawSettings;
    // Subtraction only counts for fonts drawn from a texture; software fonts go through the blend
    // of the software path.
    int subtract = s->blendMode == ZV_BLEND_SUBTRACT && f->useTexture;
    // When subtracting, or when drawing to the front screen, a string that starts at or right of
    // the draw area's right edge draws nothing and returns 0.
    if ((subtract || g_ScreenControl.drawTarget == ZV_SCREEN_FRONT) && x >= g_ScreenControl.areaRight) return 0;
    if (subtract && !g_Devices.blendOpSupported) return DrawSubtractedText(x, y, text, count, color, font, edgeColor);
    if (f->useTexture) return DrawTextTextured(x, y, text, count, color, font, edgeColor);
    return DrawTextSoftware(x, y, text, count, color, font, edgeColor);
}

int DrawTextWithFont(int x, int y, const char* text, uint32_t color, int font, uint32_t edgeColor) {
    // Returns -1 when the library is not running or no draw target is bound.
    if (!IsLibraryRunning() || g_ScreenControl.targetUnbound) return -1;
    if (text == nullptr) return WriteLog(kNoText);
    // An empty string, or an empty draw area, returns 0 before the font handle is even checked.
    if (text[0] == '\0' || g_ScreenControl.drawAreaEmpty) return 0;
    FontRecord* f = GetFontRecord(font);
    if (f == nullptr) return WriteLog("フォントハンドル値が異常です\n");
    WaitWhileInactive();
    DecodedText decoded;
    // Nothing is held when decoding fails, so the early return needs no FreeDecodedText.
    if (DecodeText(text, f->charsetIndex, &decoded) != 0) return WriteLog("文字列描画用メモリの確保に失敗しました\n");
    int result = DrawCodePoints(x, y, decoded.codePoints, decoded.count, color, font, edgeColor);
    // The decoded block is released whatever the drawing returned.
    FreeDecodedText(&decoded);
    return result;
}

// Builds the font's cache texture first, then lays the string out with no target image, clipped to
// the current draw area. Returns 0 even when LayoutText fails.
int DrawTextTextured(int x, int y, const uint32_t* text, int count, uint32_t color, int font, uint32_t edgeColor) {
    BuildCacheTexture(font);
    const ScreenControl* c = &g_ScreenControl;
    MemImgRect area = {c->areaLeft, c->areaTop, c->areaRight, c->areaBottom};
    LayoutText(1, x, y, text, count, color, nullptr, &area, 1, font, edgeColor, nullptr, nullptr);
    return 0;
}

// A screen color modulated by the tint, as 8-bit channels.
struct TintedColor {
    int r, g, b;
};

// Each channel is scaled by the tint over 255; for example, channel 200 under tint 128 gives
// 200*128/255 = 100.
static TintedColor Modulate(uint32_t color) {
    const DrawSettings* s = &g_DrawSettings;
    TintedColor c = {0, 0, 0};
    SplitColor(color, &c.r, &c.g, &c.b);
    c.r = s->tintRed * c.r / 255;
    c.g = s->tintGreen * c.g / 255;
    c.b = s->tintBlue * c.b / 255;
    return c;
}

// Packs the channels as 0x00RRGGBB; LayoutText adds the full alpha byte.
static uint32_t TintValue(TintedColor c) { return (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | (uint32_t)c.b; }

// The software target's pixels as seen by the glyph writer.
struct TargetPixels {
    MemImgHeader* image;
    int bytes;                 // 1, 2 or 4
    int alpha;                 // the target keeps coverage as alpha
    const ColorFormat* format;
    uint32_t text, edge;       // encoded, filler bits clear
    TintedColor textColor, edgeColor;
    // When 0, every target pixel the glyph box covers but the glyph does not is overwritten with
    // 0.
    int transparent;
};

// Any size other than 4 or 2 bytes is read as one byte.
static uint32_t ReadPixel(const TargetPixels* t, uint8_t* p) {
    return t->bytes == 4 ? *(uint32_t*)p : t->bytes == 2 ? *(uint16_t*)p : *p;
}

static void WritePixel(const TargetPixels* t, uint8_t* p, uint32_t value) {
    if (t->bytes == 4) {
        *(uint32_t*)p = value;
    } else if (t->bytes == 2) {
        *(uint16_t*)p = (uint16_t)value;
    } else {
        *p = (uint8_t)value;
    }
}

static uint32_t Encode(const TargetPixels* t, TintedColor c, int alpha) {
    return ColorFromFormat(t->format, c.r, c.g, c.b, alpha) & ~t->format->fillerMask;
}

// A cached grey level (0..15) as alpha; the top level is fully opaque, as
// the texture path draws it.
static int LevelAlpha(int level) { return level >= 15 ? 255 : level * 16; }

// A color with coverage alpha 0..255: stored with its alpha in a target
// that has alpha (a work image), mixed over the pixel in one that has not.
static void BlendPixel(const TargetPixels* t, uint8_t* p, TintedColor c, int alpha) {
    if (t->alpha) {
        WritePixel(t, p, Encode(t, c, alpha));
        return;
    }
    // A target without alpha cannot hold partial coverage in full-alpha or one-byte form, so the
    // pixel is thresholded: alpha 128 or more writes the opaque colour, and anything less leaves
    // the pixel as it is.
    if (alpha >= 255 || t->bytes == 1) {
        if (alpha >= 128) WritePixel(t, p, Encode(t, c, 255));
        return;
    }
    int r, g, b, a;
    SplitColorByFormat(t->format, ReadPixel(t, p), &r, &g, &b, &a);
    // A linear mix towards the colour; for example, r 0, colour 200 and alpha 128 give 0 +
    // 200*128/255 = 100. The pixel's own alpha is dropped and the result is written opaque.
    r += (c.r - r) * alpha / 255;
    g += (c.g - g) * alpha / 255;
    b += (c.b - b) * alpha / 255;
    WritePixel(t, p, Encode(t, TintedColor{r, g, b}, 255));
}

// One cache pixel onto one target pixel, by the font's cache encoding.
static void WriteGlyphPixel(const TargetPixels* t, const FontRecord* f, int sx, int sy, uint8_t* p) {
    // Software cache cells are stacked vertically, so sy already includes the cell's offset into
    // the cache rows.
    const uint8_t* row = f->softwareData + sy * f->softwarePitch;
    int covered = 0;
    switch (f->type) {
    case 0:
        // One bit per pixel, most significant bit first; for example, sx 10 reads byte 1 at shift
        // 7 - 2 = 5.
        if (row[sx >> 3] >> (7 - (sx & 7)) & 1) {
            WritePixel(t, p, t->text);
            return;
        }
        break;
    case 1:
        if (row[sx] != 0) {
            // Value 1 is body and any other non-zero value is edge; both are written opaque, and
            // the early return skips the clearing at the end.
            WritePixel(t, p, row[sx] == 1 ? t->text : t->edge);
            return;
        }
        break;
    case 2:
        if (row[sx] != 0) {
            BlendPixel(t, p, t->textColor, LevelAlpha(row[sx]));
            covered = 1;
        }
        break;
    default: {
        // The low nibble holds the body level and the high nibble the edge level.
        int body = row[sx] & 15, edge = row[sx] >> 4;
        if (body == 15) {
            WritePixel(t, p, t->text);
            return;
        }
        if (body > 0) {
            // The combined coverage is at least 16 whenever body is above 0, so the division below
            // never sees zero. Example: body 8 and edge 15 give 7*15 + 128 = 233, and mix =
            // 32768/233 = 140. The colour therefore lies about 140/256 of the way from the edge
            // colour towards the text colour.
            int alpha = (15 - body) * edge + 16 * body;
            int mix = body * 4096 / alpha;
            TintedColor c = {t->edgeColor.r + (t->textColor.r - t->edgeColor.r) * mix / 256,
                             t->edgeColor.g + (t->textColor.g - t->edgeColor.g) * mix / 256,
                             t->edgeColor.b + (t->textColor.b - t->edgeColor.b) * mix / 256};
            BlendPixel(t, p, c, alpha);
            covered = 1;
        } else if (edge > 0) {
            BlendPixel(t, p, t->edgeColor, LevelAlpha(edge));
            covered = 1;
        }
    }
    }
    // Pixels that were written opaque have already returned, so only uncovered pixels reach this
    // line.
    if (!covered && !t->transparent) WritePixel(t, p, 0);
}

static void WriteGlyph(const TargetPixels* t, const FontRecord* f, const GlyphCacheEntry* entry, int x, int y,
                       const MemImgRect* clip) {
    // Clipping on the left or top moves the source start by the same amount; for example, x -3
    // with clip left 0 starts at column 3 of the cell. Clipping on the right or bottom only
    // shortens the loops.
    int sx = 0, sy = f->cellSize * entry->cellIndex;
    int left = x, top = y, right = x + entry->width, bottom = y + entry->height;
    // Inside the clip rectangle and, whatever the caller gave, the image.
    int clipLeft = clip->left > 0 ? clip->left : 0, clipTop = clip->top > 0 ? clip->top : 0;
    int clipRight = clip->right < t->image->width ? clip->right : t->image->width;
    int clipBottom = clip->bottom < t->image->height ? clip->bottom : t->image->height;
    if (left < clipLeft) sx += clipLeft - left, left = clipLeft;
    if (top < clipTop) sy += clipTop - top, top = clipTop;
    if (right > clipRight) right = clipRight;
    if (bottom > clipBottom) bottom = clipBottom;
    if (left >= right || top >= bottom) return;
    const MemImgBase* base = t->image->base;
    for (int row = 0; row < bottom - top; ++row) {
        uint8_t* p = t->image->pixels + (top + row) * base->pitch + left * t->bytes;
        for (int column = 0; column < right - left; ++column, p += t->bytes) WriteGlyphPixel(t, f, sx + column, sy + row, p);
    }
}

static int SetUpTarget(TargetPixels* t, MemImgHeader* image, TintedColor text, TintedColor edge, int transparent) {
    // Returns -1 for an invalid image and leaves t unfilled.
    if (!IsMemImgValid(image)) return -1;
    t->image = image;
    t->format = image->base->format;
    t->bytes = t->format->pixelByteSize;
    t->alpha = t->format->alphaWidth != 0;
    t->textColor = text;
    t->edgeColor = edge;
    // The text and edge colours are encoded once, opaque, for the writes that need no blending.
    t->text = Encode(t, text, 255);
    t->edge = Encode(t, edge, 255);
    t->transparent = transparent;
    return 0;
}

// Draws one glyph from the cache texture: the edge first, then the body.
// The blend source graphic is switched off meanwhile (a glyph is drawn as
// a part of the whole cache texture, which it would have to cover) and set
// again after.
static void DrawTexturedGlyph(const FontRecord* f, const GlyphCacheEntry* entry, int x, int y, uint32_t textTint,
                              uint32_t edgeTint) {
    const DrawSettings* s = &g_DrawSettings;
    int source = s->blendSource, sourceParam1 = s->blendSourceParam1, sourceParam2 = s->blendSourceParam2;
    SetBlendSourceGraphic(-1, 0, 0);
    int cell = f->cellSize;
    // Texture cells run down columns; for example, with 8 cells per column, index 10 and cell size
    // 32 give sx 32 and sy 64. The software cache stacks its cells in one column instead.
    int sx = cell * (entry->cellIndex / f->cellsPerColumn), sy = cell * (entry->cellIndex % f->cellsPerColumn);
    if (f->type & FONT_TYPE_EDGE) {
        SetTintFromColor(edgeTint);
        // The edge texture is drawn only for edged fonts, and always before the body so the body
        // lies on top.
        DrawGraphicPart(x, y, sx, sy, entry->width, entry->height, f->edgeTexture, 1, 0);
    }
    // The tint is left at the text colour; LayoutText restores the caller's tint after the whole
    // string.
    SetTintFromColor(textTint);
    DrawGraphicPart(x, y, sx, sy, entry->width, entry->height, f->texture, 1, 0);
    SetBlendSourceGraphic(source, sourceParam1, sourceParam2);
}

int LayoutText(int draw, int x, int y, const uint32_t* text, int count, uint32_t color, MemImgHeader* target,
               const MemImgRect* clip, int transparent, int font, uint32_t edgeColor, int* width, int* height) {
    FontRecord* f = GetFontRecord(font);
    if (f == nullptr) return -1;
    // The current tint is folded into both colours once; the texture path then sets the tint to
    // these colours.
    TintedColor textColor = Modulate(color), edge = Modulate(edgeColor);
    uint32_t textTint = 0xFF000000u | TintValue(textColor), edgeTint = 0xFF000000u | TintValue(edge);
    // The outputs are set before the early return, so an empty string measures width 0 and the
    // font's line height.
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = f->lineHeight;
    if (text == nullptr || count <= 0) return 0;
    TargetPixels pixels;
    // Writing into a target image is refused with -1 for a texture font or an invalid image,
    // before anything is cached.
    if (draw && target != nullptr && (f->useTexture || SetUpTarget(&pixels, target, textColor, edge, transparent) != 0)) {
        return -1;
    }
    // The whole string is cached up front; a glyph still missing after that is rendered on its own
    // in the loop.
    PrecacheString(font, text, count);
    const DrawSettings* s = &g_DrawSettings;
    int savedRed = s->tintRed, savedGreen = s->tintGreen, savedBlue = s->tintBlue;
    double pen = 0;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        GlyphCacheEntry* entry = FindCachedGlyph(font, text[i]);
        if (entry == nullptr) entry = RenderGlyphs(1, &text[i], font);
        // A glyph that cannot be cached stops the walk; the log result is returned and *width
        // stays 0.
        if (entry == nullptr) {
            result = WriteLog("テキストキャッシュの作成に失敗しました");
            break;
        }
        // Spaces and empty cache entries advance the pen but are not drawn.
        int drawn = !IsSpaceCharacter(text[i]) && (entry->width != 0 || entry->height != 0);
        // The pen is kept as a double and cut to an integer at each glyph and at the end, so the
        // fractional parts of advance plus spacing add up across the string.
        int gx = x + (int)pen + entry->offsetX, gy = y + entry->offsetY;
        if (draw && drawn) {
            if (target != nullptr) {
                WriteGlyph(&pixels, f, entry, gx, gy, clip);
            } else if (f->useTexture) {
                DrawTexturedGlyph(f, entry, gx, gy, textTint, edgeTint);
            }
        }
        pen += entry->advance + f->spacing;
    }
    // The tint is set back whenever drawing had no target, which covers the textured glyphs that
    // changed it.
    if (draw && target == nullptr) SetDrawTint(savedRed, savedGreen, savedBlue);
    if (result != 0) return result;
    if (width != nullptr) *width = (int)pen;
    return (int)pen;
}

// The first raw pixel value from the image's transparent color upwards that
// the text and edge colors will not take once encoded for the image.
static uint32_t FreeTransparentColor(MemImgHeader* image, uint32_t color, uint32_t edgeColor) {
    TargetPixels t;
    SetUpTarget(&t, image, Modulate(color), Modulate(edgeColor), 1);
    // The mask is 0xFF for one byte, 0xFFFF for two, and all bits for four; the shift is avoided
    // for four bytes.
    uint32_t mask = t.bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * t.bytes)) - 1;
    uint32_t value = image->base->transparentColor & mask;
    while (value == (t.text & mask) || value == (t.edge & mask)) value = (value + 1) & mask;
    return value;
}

static MemImgRect Intersect(MemImgRect a, MemImgRect b) {
    MemImgRect r = {a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
                    a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    // A non-overlap collapses to zero size at the larger left or top; for example, 0..10 with
    // 20..30 gives 20..20.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

static void SetDrawArea(MemImgRect r) {
    ScreenControl* c = &g_ScreenControl;
    c->areaLeft = r.left, c->areaTop = r.top, c->areaRight = r.right, c->areaBottom = r.bottom;
}

// Text that blends or carries coverage goes through a screen-sized work
// image: laid out there, then blended onto the target under the current
// blend mode. Only the part of the string inside the draw area is laid out,
// so a string reaching far out of the screen still shows what lies inside.
static int DrawTextThroughWorkImage(MemImgHeader* target, MemImgHeader* work, int x, int y, const uint32_t* text,
                                    int count, uint32_t color, int font, uint32_t edgeColor, int width, int height) {
    ScreenControl* c = &g_ScreenControl;
    DrawSettings* s = &g_DrawSettings;
    MemImgRect saved = {c->areaLeft, c->areaTop, c->areaRight, c->areaBottom};
    // This is the part of the string's box inside the draw area, in screen coordinates.
    MemImgRect shown = Intersect({x, y, x + width, y + height}, saved);
    // The same box moved to the origin and limited to the work image's size.
    MemImgRect rect = Intersect({0, 0, shown.right - shown.left, shown.bottom - shown.top}, {0, 0, work->width, work->height});
    if (rect.right == 0 || rect.bottom == 0) return 0;
    SetDrawArea(rect);
    uint32_t transparent = 0;
    // A font without anti-aliasing keys out through a transparent colour that no text or edge
    // pixel can take, and the work image keeps that colour afterwards. Anti-aliased work starts at
    // 0 instead, meaning no coverage.
    if (!(GetFontRecord(font)->type & FONT_TYPE_ANTIALIAS)) {
        transparent = FreeTransparentColor(work, color, edgeColor);
        work->base->transparentColor = transparent;
    }
    FillMemImg(work, &rect, transparent);
    // The string is shifted so that shown.left lands on column 0; for example, x -50 with area
    // left 0 lays out at -50 and the clip drops the hidden part.
    LayoutText(1, x - shown.left, y - shown.top, text, count, color, work, &rect, 1, font, edgeColor, nullptr, nullptr);
    int red = s->tintRed, green = s->tintGreen, blue = s->tintBlue;
    // The tint is already in the laid-out colours, so the blend runs at white to keep it from
    // applying twice.
    SetDrawTint(255, 255, 255);
    SetDrawArea(shown);
    BlendMemImg(target, shown.left, shown.top, work, &rect, &shown, 1, s->blendMode, s->blendParam);
    SetDrawArea(saved);
    SetDrawTint(red, green, blue);
    return 0;
}

int DrawTextSoftware(int x, int y, const uint32_t* text, int count, uint32_t color, int font, uint32_t edgeColor) {
    MemImgHeader* target = g_SoftwareScreen.drawImage;
    FontRecord* f = GetFontRecord(font);
    // Without a draw image or a valid font, nothing is drawn and 0 is returned.
    if (target == nullptr || f == nullptr) return 0;
    int width = 0, height = 0;
    // A measuring pass gives the string's width, and its line height, for sizing the work image's
    // part.
    LayoutText(0, x, y, text, count, color, nullptr, nullptr, 1, font, edgeColor, &width, &height);
    const DrawSettings* s = &g_DrawSettings;
    int antiAliased = (f->type & FONT_TYPE_ANTIALIAS) != 0;
    MemImgHeader* work = antiAliased ? &g_SoftwareScreen.alphaTemplate : &g_SoftwareScreen.plainTemplate;
    // Only fonts without anti-aliasing, under no blending or full alpha, can be written straight
    // into the draw image.
    int direct = !antiAliased && (s->blendMode == ZV_BLEND_NONE || (s->blendMode == ZV_BLEND_ALPHA && s->blendParam == 255));
    // When the work image is not valid, the direct write below is used even when a blend was asked
    // for.
    if (!direct && IsMemImgValid(work)) {
        return DrawTextThroughWorkImage(target, work, x, y, text, count, color, font, edgeColor, width, height);
    }
    const ScreenControl* c = &g_ScreenControl;
    MemImgRect area = {c->areaLeft, c->areaTop, c->areaRight, c->areaBottom};
    LayoutText(1, x, y, text, count, color, target, &area, 1, font, edgeColor, nullptr, nullptr);
    return 0;
}
