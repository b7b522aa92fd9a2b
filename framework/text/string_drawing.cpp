#include "framework/text/string_drawing.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_draw.h"
#include "framework/graphics/graphics_state.h"
#include "framework/graphics/software_screen.h"
#include "framework/text/font_handles.h"
#include "framework/text/glyph_cache.h"
#include "framework/window/message_pump.h"
#include "zavik/zavik.h"

enum { FORMAT_BUFFER = 2048, SHORT_STRING = 256 };

int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...) {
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
static int DrawSubtractedText(int x, int y, const char* text, uint32_t color, int font, uint32_t edgeColor) {
    DrawSettings* s = &g_DrawSettings;
    int r = s->tintRed, g = s->tintGreen, b = s->tintBlue, param = s->blendParam;
    int right = g_ScreenControl.areaRight, bottom = y + GetFontSize(font) + 3;
    uint32_t white = MakeColor(255, 255, 255);
    for (int pass = 0; pass < 2; ++pass) {
        SetDrawTint(255, 255, 255);
        SetBlendMode(3, 255);
        DrawFilledBox(x, y, right, bottom, white);
        SetDrawTint(r, g, b);
        SetBlendMode(pass == 0 ? 5 : 3, param);
        if (pass == 0) DrawTextTextured(x, y, text, color, font, edgeColor);
    }
    return 0;
}

int DrawTextWithFont(int x, int y, const char* text, uint32_t color, int font, uint32_t edgeColor) {
    if (text == nullptr || text[0] == '\0' || g_ScreenControl.drawAreaEmpty) return 0;
    FontRecord* f = GetFontRecord(font);
    if (f == nullptr) return WriteLog("フォントハンドル値が異常です\n");
    WaitWhileInactive();
    const DrawSettings* s = &g_DrawSettings;
    int subtract = s->blendMode == 3 && f->useTexture;
    if ((subtract || g_ScreenControl.drawTarget == -4) && x >= g_ScreenControl.areaRight) return 0;
    if (subtract && !g_Devices.blendOpSupported) return DrawSubtractedText(x, y, text, color, font, edgeColor);
    if (f->useTexture) return DrawTextTextured(x, y, text, color, font, edgeColor);
    return DrawTextSoftware(x, y, text, color, font, edgeColor);
}

int DrawTextTextured(int x, int y, const char* text, uint32_t color, int font, uint32_t edgeColor) {
    BuildCacheTexture(font);
    const ScreenControl* c = &g_ScreenControl;
    MemImgRect area = {c->areaLeft, c->areaTop, c->areaRight, c->areaBottom};
    LayoutText(1, x, y, text, color, nullptr, &area, 1, font, edgeColor, (int)strlen(text), nullptr, nullptr);
    return 0;
}

// A screen color modulated by the tint, as 8-bit channels.
struct TintedColor {
    int r, g, b;
};

static TintedColor Modulate(uint32_t color) {
    const DrawSettings* s = &g_DrawSettings;
    TintedColor c = {0, 0, 0};
    SplitColor(color, &c.r, &c.g, &c.b);
    c.r = s->tintRed * c.r / 255;
    c.g = s->tintGreen * c.g / 255;
    c.b = s->tintBlue * c.b / 255;
    return c;
}

static uint32_t TintValue(TintedColor c) { return (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | (uint32_t)c.b; }

// The software target's pixels as seen by the glyph writer.
struct TargetPixels {
    MemImgHeader* image;
    int bytes;                 // 1, 2 or 4
    const ColorFormat* format;
    uint32_t text, edge;       // encoded, filler bits clear
    TintedColor textColor, edgeColor;
    int transparent;
};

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

// Mixes a color over the pixel with coverage alpha 0..256.
static void BlendPixel(const TargetPixels* t, uint8_t* p, TintedColor c, int alpha) {
    if (alpha >= 256 || t->bytes == 1) {
        WritePixel(t, p, alpha >= 128 ? ColorFromFormat(t->format, c.r, c.g, c.b, 255) & ~t->format->fillerMask : ReadPixel(t, p));
        return;
    }
    int r, g, b, a;
    SplitColorByFormat(t->format, ReadPixel(t, p), &r, &g, &b, &a);
    r += (c.r - r) * alpha / 256;
    g += (c.g - g) * alpha / 256;
    b += (c.b - b) * alpha / 256;
    WritePixel(t, p, ColorFromFormat(t->format, r, g, b, 255) & ~t->format->fillerMask);
}

// One cache pixel onto one target pixel, by the font's cache encoding.
static void WriteGlyphPixel(const TargetPixels* t, const FontRecord* f, int sx, int sy, uint8_t* p) {
    const uint8_t* row = f->softwareData + sy * f->softwarePitch;
    int covered = 0;
    switch (f->type) {
    case 0:
        if (row[sx >> 3] >> (7 - (sx & 7)) & 1) {
            WritePixel(t, p, t->text);
            return;
        }
        break;
    case 1:
        if (row[sx] != 0) {
            WritePixel(t, p, row[sx] == 1 ? t->text : t->edge);
            return;
        }
        break;
    case 2:
        if (row[sx] != 0) {
            BlendPixel(t, p, t->textColor, (row[sx] + 1) * 16);
            covered = 1;
        }
        break;
    default: {
        int body = row[sx] & 15, edge = row[sx] >> 4;
        if (body == 15) {
            WritePixel(t, p, t->text);
            return;
        }
        if (body > 0) {
            int alpha = (15 - body) * edge + 16 * body;
            int mix = body * 4096 / alpha;
            TintedColor c = {t->edgeColor.r + (t->textColor.r - t->edgeColor.r) * mix / 256,
                             t->edgeColor.g + (t->textColor.g - t->edgeColor.g) * mix / 256,
                             t->edgeColor.b + (t->textColor.b - t->edgeColor.b) * mix / 256};
            BlendPixel(t, p, c, alpha);
            covered = 1;
        } else if (edge > 0) {
            BlendPixel(t, p, t->edgeColor, edge * 16);
            covered = 1;
        }
    }
    }
    if (!covered && !t->transparent) WritePixel(t, p, 0);
}

static void WriteGlyph(const TargetPixels* t, const FontRecord* f, const GlyphCacheEntry* entry, int x, int y,
                       const MemImgRect* clip) {
    int sx = 0, sy = f->cellSize * entry->cellIndex;
    int left = x, top = y, right = x + entry->width, bottom = y + entry->height;
    if (left < clip->left) sx += clip->left - left, left = clip->left;
    if (top < clip->top) sy += clip->top - top, top = clip->top;
    if (right > clip->right) right = clip->right;
    if (bottom > clip->bottom) bottom = clip->bottom;
    if (left >= right || top >= bottom) return;
    const MemImgBase* base = t->image->base;
    for (int row = 0; row < bottom - top; ++row) {
        uint8_t* p = t->image->pixels + (top + row) * base->pitch + left * t->bytes;
        for (int column = 0; column < right - left; ++column, p += t->bytes) WriteGlyphPixel(t, f, sx + column, sy + row, p);
    }
}

static int SetUpTarget(TargetPixels* t, MemImgHeader* image, TintedColor text, TintedColor edge, int transparent) {
    if (!IsMemImgValid(image)) return -1;
    t->image = image;
    t->format = image->base->format;
    t->bytes = image->base->kind == MEMIMG_X8R8G8B8 ? 4 : image->base->kind == MEMIMG_SINGLE8 ? 1 : 2;
    t->textColor = text;
    t->edgeColor = edge;
    uint32_t filler = t->format->fillerMask;
    t->text = ColorFromFormat(t->format, text.r, text.g, text.b, 255) & ~filler;
    t->edge = ColorFromFormat(t->format, edge.r, edge.g, edge.b, 255) & ~filler;
    t->transparent = transparent;
    return 0;
}

static int IsSpace(const CharRecord* r) {
    return (r->bytes[0] == 0x20 && r->bytes[1] == 0) || (r->bytes[0] == 0x81 && r->bytes[1] == 0x40);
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
    int sx = cell * (entry->cellIndex / f->cellsPerColumn), sy = cell * (entry->cellIndex % f->cellsPerColumn);
    if (f->type & FONT_TYPE_EDGE) {
        SetTintFromColor(edgeTint);
        DrawGraphicPart(x, y, sx, sy, entry->width, entry->height, f->edgeTexture, 1, 0);
    }
    SetTintFromColor(textTint);
    DrawGraphicPart(x, y, sx, sy, entry->width, entry->height, f->texture, 1, 0);
    SetBlendSourceGraphic(source, sourceParam1, sourceParam2);
}

int LayoutText(int draw, int x, int y, const char* text, uint32_t color, MemImgHeader* target,
               const MemImgRect* clip, int transparent, int font, uint32_t edgeColor, int length, int* width,
               int* height) {
    FontRecord* f = GetFontRecord(font);
    if (f == nullptr) return -1;
    TintedColor textColor = Modulate(color), edge = Modulate(edgeColor);
    uint32_t textTint = 0xFF000000u | TintValue(textColor), edgeTint = 0xFF000000u | TintValue(edge);
    if (width != nullptr) *width = 0;
    if (height != nullptr) *height = f->lineHeight;
    if (text == nullptr || text[0] == '\0') return 0;
    int n = (int)strlen(text);
    if (length >= 0 && length < n) n = length;
    TargetPixels pixels;
    if (draw && target != nullptr && (f->useTexture || SetUpTarget(&pixels, target, textColor, edge, transparent) != 0)) {
        return -1;
    }
    CharRecord shortRecords[SHORT_STRING * 2];
    CharRecord* records = shortRecords;
    if (n > SHORT_STRING) {
        records = (CharRecord*)TrackedAlloc(n * (int)sizeof(CharRecord), __FILE__, __LINE__);
        if (records == nullptr) return WriteLog("文字列描画用メモリの確保に失敗しました\n");
    }
    int count = 0;
    PrecacheString(font, text, n, records, &count);
    const DrawSettings* s = &g_DrawSettings;
    int savedRed = s->tintRed, savedGreen = s->tintGreen, savedBlue = s->tintBlue;
    double pen = 0;
    int result = 0;
    for (int i = 0; i < count; ++i) {
        GlyphCodeSlot* slot = &f->codes[CharCode(&records[i])];
        GlyphCacheEntry* entry = slot->cached ? slot->entry : RenderGlyphs(1, &records[i], font);
        if (entry == nullptr) {
            result = WriteLog("テキストキャッシュの作成に失敗しました");
            break;
        }
        int drawn = !IsSpace(&records[i]) && (entry->width != 0 || entry->height != 0);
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
    if (draw && target == nullptr) SetDrawTint(savedRed, savedGreen, savedBlue);
    if (records != shortRecords) TrackedFree(records);
    if (result != 0) return result;
    if (width != nullptr) *width = (int)pen;
    return (int)pen;
}

int DrawTextSoftware(int x, int y, const char* text, uint32_t color, int font, uint32_t edgeColor) {
    MemImgHeader* target = g_SoftwareScreen.drawImage;
    if (target == nullptr) return 0;
    const ScreenControl* c = &g_ScreenControl;
    MemImgRect area = {c->areaLeft, c->areaTop, c->areaRight, c->areaBottom};
    LayoutText(1, x, y, text, color, target, &area, 1, font, edgeColor, -1, nullptr, nullptr);
    return 0;
}
