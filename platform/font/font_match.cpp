// Face matching through fontconfig.
#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/font/font_internal.h"

namespace {

// Names a program written for Japanese Windows asks for, and the installed
// faces that stand in for them. The names are UTF-8 (u8 literals), as the
// names reach the matcher.
struct FaceAlias {
    const char8_t* name;
    const char* family;
};
const FaceAlias kAliases[] = {
    {u8"ＭＳ ゴシック", "IPAGothic"},
    {u8"MS Gothic", "IPAGothic"},
    {u8"ＭＳ Ｐゴシック", "IPAPGothic"},
    {u8"MS PGothic", "IPAPGothic"},
    {u8"ＭＳ 明朝", "IPAMincho"},
    {u8"MS Mincho", "IPAMincho"},
};

bool g_FontconfigReady;

// fontconfig keeps its configuration until FcFini; the process gives it
// back at exit (no pattern of ours outlives a match).
void ReleaseFontconfig(void) { FcFini(); }

bool StartFontconfig() {
    if (g_FontconfigReady) return true;
    if (!FcInit()) return false;
    atexit(ReleaseFontconfig);
    g_FontconfigReady = true;
    return true;
}

const char* StandIn(const char* family) {
    for (const FaceAlias& alias : kAliases)
        if (strcmp(reinterpret_cast<const char*>(alias.name), family) == 0) return alias.family;
    return family;
}

void CopyString(char* out, size_t size, const FcChar8* text) {
    snprintf(out, size, "%s", text ? reinterpret_cast<const char*>(text) : "");
}

}  // namespace

int MatchFontFace(const char* family, int monospace, int weight, int italic, const char* language,
                  FontFaceMatch* out) {
    if (!StartFontconfig()) return 0;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return 0;
    const char* wanted = family && family[0] ? StandIn(family) : monospace ? "monospace" : "sans-serif";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted));
    if (weight > 0) FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (language) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return 0;
    FcChar8* file = nullptr;
    FcChar8* name = nullptr;
    int index = 0, matchedWeight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    int found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
    if (found) {
        FcPatternGetString(match, FC_FAMILY, 0, &name);
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        CopyString(out->file, sizeof(out->file), file);
        CopyString(out->family, sizeof(out->family), name);
        out->faceIndex = index;
        // fontconfig's own rules ask for synthetic bold (embolden) and a
        // synthetic slant (a matrix) when the face lacks them.
        FcBool embolden = FcFalse;
        FcMatrix* matrix = nullptr;
        FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
        bool synthetic = FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix &&
                         matrix->xy != 0;
        out->bold = matchedWeight >= FC_WEIGHT_DEMIBOLD && !embolden;
        out->italic = slant != FC_SLANT_ROMAN && !synthetic;
    }
    FcPatternDestroy(match);
    return found;
}
