// Inside the font piece: face matching (font_match.cpp, fontconfig), glyph
// rendering (font_render.cpp, FreeType) and the GDI-like calls over them
// (font.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/font/font.h"

struct FontFaceMatch {
    char file[1024];
    int faceIndex;
    char family[256];  // UTF-8
    int bold;          // the face itself is bold
    int italic;        // the face itself is italic or oblique
};

// Best installed face for a family (UTF-8; empty asks for the default
// monospace or proportional face), weight (100..900, 0 for any), italic
// flag and language ("ja", "ko" or null). The MS gothic names ask for the
// Japanese monospace gothic. 1, or 0 when fontconfig has no face at all.
int MatchFontFace(const char* family, int monospace, int weight, int italic, const char* language,
                  FontFaceMatch* out);

// A Shift-JIS face name converted to UTF-8 for the matcher; false when it
// does not convert.
bool FaceNameToUtf8(const char* text, char* out, size_t size);
// A matched family (UTF-8) in Shift-JIS, written to converted; the family
// as it is when it does not convert.
const char* FamilyToShiftJis(const char* family, char* converted, size_t size);

struct RenderFace;

// height as OsCreateFontA takes it. Null when FreeType cannot open the file.
RenderFace* OpenRenderFace(const FontFaceMatch* match, int height, int embolden, int slant);
void CloseRenderFace(RenderFace* face);
// Height, ascent, descent, leadings and widths; the caller fills the rest.
void GetRenderFaceMetrics(const RenderFace* face, OsTextMetric* metrics);
long GetRenderFaceCharSize(const RenderFace* face);
// The glyph index for a character; 0 (the missing-glyph box) when the face
// has none.
uint32_t FindGlyph(const RenderFace* face, uint32_t unicode);
// OsGetGlyphOutlineA for one glyph index.
uint32_t RenderGlyphOutline(RenderFace* face, uint32_t glyph, uint32_t format, OsGlyphMetrics* metrics,
                            uint32_t bufferSize, void* buffer, const OsMat2* matrix);

struct OsFont {
    RenderFace* face;
    FontFaceMatch match;
    int codePage;  // 932 or 949
    int weight;
    int italic;
    int charSet;
    int emboldened, slanted;
    int stock;
};

struct OsMemoryDC {
    OsFont* selected;
};
