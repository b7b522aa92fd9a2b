// Glyph rendering and face metrics through FreeType.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>
#include <cstring>

#include "platform/font/font_internal.h"

struct RenderFace {
    FT_Face face;
    int height, ascent, descent, internalLeading;
    int aveCharWidth, maxCharWidth;
    FT_F26Dot6 charSize;
    int embolden, slant;
    int overhang;
    // The glyph slot keeps the last rendered bitmap: a size query followed
    // by the fetch of the same glyph renders once.
    bool lastValid, lastMono, lastEmpty;
    uint32_t lastGlyph;
    FT_Matrix lastMatrix;
    OsGlyphMetrics lastMetrics;
};

namespace {

FT_Library g_Library;

FT_Library Library() {
    if (!g_Library && FT_Init_FreeType(&g_Library) != 0) g_Library = nullptr;
    return g_Library;
}

// The cell of a face in font units: the Windows ascent and descent of its
// OS/2 table, else the horizontal header's.
void CellUnits(FT_Face face, int* ascent, int* descent) {
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    } else {
        *ascent = face->ascender;
        *descent = -face->descender;
    }
    if (*ascent + *descent <= 0) {
        *ascent = face->units_per_EM;
        *descent = 0;
    }
}

int Scale(long units, long unitsPerEm, FT_F26Dot6 charSize) {
    // units × em size (26.6) / units per em, rounded to whole pixels.
    long long v = (long long)units * charSize;
    long long d = (long long)unitsPerEm * 64;
    return int(v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d));
}

int LevelsOf(uint32_t format) {
    switch (format) {
    case GGO_GRAY2_BITMAP: return 4;
    case GGO_GRAY4_BITMAP: return 16;
    case GGO_GRAY8_BITMAP: return 64;
    default: return 0;
    }
}

// A glyph slot's bitmap copied into the Windows row layout.
void CopyBitmap(const FT_Bitmap& bitmap, uint32_t format, uint32_t pitch, uint8_t* out) {
    int levels = LevelsOf(format);
    for (unsigned row = 0; row < bitmap.rows; row++) {
        const uint8_t* in = bitmap.buffer + long(row) * bitmap.pitch;
        uint8_t* line = out + row * pitch;
        if (format == GGO_BITMAP) {
            memcpy(line, in, (bitmap.width + 7) / 8);
            continue;
        }
        for (unsigned x = 0; x < bitmap.width; x++) line[x] = uint8_t((in[x] * levels + 127) / 255);
    }
}

// Loads and renders a glyph into the face's slot and notes its metrics.
bool RenderIntoSlot(RenderFace* rf, uint32_t glyph, bool mono, const FT_Matrix& m) {
    FT_Face face = rf->face;
    rf->lastValid = false;
    bool identity = m.xx == 0x10000 && m.yy == 0x10000 && m.xy == 0 && m.yx == 0;
    FT_Matrix transform = m;
    FT_Set_Transform(face, identity ? nullptr : &transform, nullptr);
    FT_Int32 load = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    FT_Error error = FT_Load_Glyph(face, glyph, load);
    FT_Set_Transform(face, nullptr, nullptr);
    if (error != 0) return false;
    FT_GlyphSlot slot = face->glyph;
    if (rf->slant) FT_GlyphSlot_Oblique(slot);
    if (rf->embolden) FT_GlyphSlot_Embolden(slot);
    // An outline without contours (a space) has no black box; FreeType
    // would render it as one blank pixel.
    bool empty = slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_contours == 0;
    if (!empty && FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bitmap = slot->bitmap;
    empty = empty || bitmap.width == 0 || bitmap.rows == 0;
    // An empty glyph reports a 1 x 1 black box, so callers never divide by
    // a zero height.
    OsGlyphMetrics* gm = &rf->lastMetrics;
    gm->gmBlackBoxX = empty ? 1 : bitmap.width;
    gm->gmBlackBoxY = empty ? 1 : bitmap.rows;
    gm->gmptGlyphOrigin.x = empty ? 0 : slot->bitmap_left;
    gm->gmptGlyphOrigin.y = empty ? 0 : slot->bitmap_top;
    gm->gmCellIncX = short((slot->advance.x + 32) >> 6);
    gm->gmCellIncY = short((slot->advance.y + 32) >> 6);
    rf->lastEmpty = empty;
    rf->lastGlyph = glyph;
    rf->lastMono = mono;
    rf->lastMatrix = m;
    rf->lastValid = true;
    return true;
}

}  // namespace

RenderFace* OpenRenderFace(const FontFaceMatch* match, int height, int embolden, int slant) {
    FT_Library library = Library();
    if (!library) return nullptr;
    RenderFace* rf = static_cast<RenderFace*>(calloc(1, sizeof(RenderFace)));
    if (!rf) return nullptr;
    if (FT_New_Face(library, match->file, match->faceIndex, &rf->face) != 0 || !FT_IS_SCALABLE(rf->face)) {
        if (rf->face) FT_Done_Face(rf->face);
        free(rf);
        return nullptr;
    }
    FT_Face face = rf->face;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    int up = 0, down = 0;
    CellUnits(face, &up, &down);
    if (height == 0) height = 16;
    // A positive height is the whole cell, a negative one the em alone.
    // Whole pixels per em, as bitmap-era faces have them: full-width glyphs
    // are then exactly one em wide and the hinting fits the pixel grid.
    long long em = height > 0 ? ((long long)height * face->units_per_EM + (up + down) / 2) / (up + down) : -(long long)height;
    rf->charSize = FT_F26Dot6((em < 1 ? 1 : em) * 64);
    FT_Set_Char_Size(face, 0, rf->charSize, 72, 72);
    rf->ascent = Scale(up, face->units_per_EM, rf->charSize);
    rf->height = height > 0 ? height : rf->ascent + Scale(down, face->units_per_EM, rf->charSize);
    rf->descent = rf->height - rf->ascent;
    rf->internalLeading = rf->height - int((rf->charSize + 32) / 64);
    if (rf->internalLeading < 0) rf->internalLeading = 0;
    rf->maxCharWidth = Scale(face->max_advance_width, face->units_per_EM, rf->charSize);
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    rf->aveCharWidth = os2 && os2->xAvgCharWidth > 0 ? Scale(os2->xAvgCharWidth, face->units_per_EM, rf->charSize)
                                                      : rf->maxCharWidth / 2;
    rf->embolden = embolden;
    rf->slant = slant;
    // FT_GlyphSlot_Oblique shears by 0x0366A / 0x10000 of the height: a
    // slanted glyph reaches that much further than its upright box.
    rf->overhang = slant ? int(((long long)rf->height * 0x0366A + 0xFFFF) >> 16) : 0;
    return rf;
}

void CloseRenderFace(RenderFace* face) {
    if (!face) return;
    FT_Done_Face(face->face);
    free(face);
}

void GetRenderFaceMetrics(const RenderFace* face, OsTextMetric* m) {
    m->tmHeight = face->height;
    m->tmAscent = face->ascent;
    m->tmDescent = face->descent;
    m->tmInternalLeading = face->internalLeading;
    m->tmExternalLeading = 0;
    m->tmAveCharWidth = face->aveCharWidth;
    m->tmMaxCharWidth = face->maxCharWidth;
    m->tmOverhang = face->overhang;
}

long GetRenderFaceCharSize(const RenderFace* face) { return face->charSize; }

uint32_t FindGlyph(const RenderFace* face, uint32_t unicode) { return FT_Get_Char_Index(face->face, unicode); }

uint32_t RenderGlyphOutline(RenderFace* rf, uint32_t glyph, uint32_t format, OsGlyphMetrics* metrics,
                            uint32_t bufferSize, void* buffer, const OsMat2* matrix) {
    if (!metrics || !matrix || (format != GGO_METRICS && format != GGO_BITMAP && LevelsOf(format) == 0))
        return GDI_ERROR;
    FT_Matrix m;
    m.xx = FT_Fixed(matrix->eM11.value) * 65536 + matrix->eM11.fract;
    m.xy = FT_Fixed(matrix->eM21.value) * 65536 + matrix->eM21.fract;
    m.yx = FT_Fixed(matrix->eM12.value) * 65536 + matrix->eM12.fract;
    m.yy = FT_Fixed(matrix->eM22.value) * 65536 + matrix->eM22.fract;
    bool mono = format == GGO_BITMAP;
    bool same = rf->lastValid && rf->lastGlyph == glyph && rf->lastMono == mono && rf->lastMatrix.xx == m.xx &&
                rf->lastMatrix.xy == m.xy && rf->lastMatrix.yx == m.yx && rf->lastMatrix.yy == m.yy;
    if (!same && !RenderIntoSlot(rf, glyph, mono, m)) return GDI_ERROR;
    *metrics = rf->lastMetrics;
    bool empty = rf->lastEmpty;
    const FT_Bitmap& bitmap = rf->face->glyph->bitmap;
    if (format == GGO_METRICS || empty) return 0;
    uint32_t rowBytes = format == GGO_BITMAP ? (bitmap.width + 7) / 8 : bitmap.width;
    uint32_t pitch = (rowBytes + 3) & ~3u;
    uint32_t size = pitch * bitmap.rows;
    if (!buffer || bufferSize == 0) return size;
    if (bufferSize < size) return GDI_ERROR;
    memset(buffer, 0, size);
    CopyBitmap(bitmap, format, pitch, static_cast<uint8_t*>(buffer));
    return size;
}
