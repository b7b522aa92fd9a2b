// Face matching through the system's font mapper (font_mapper.cpp).
#include <cstring>

#include "platform/font/font_internal.h"
#include "platform/font/windows/font_mapper.h"

int MatchFontFace(const char* family, int monospace, int weight, int italic, const char* language,
                  FontFaceMatch* out) {
    // Zero-filled, so any byte MapFontFace leaves unwritten is copied as 0.
    MappedFace face = {};
    // On failure out is left untouched.
    if (!MapFontFace(family, monospace, weight, italic, language, &face)) return 0;
    // The whole-buffer copies below rely on equal sizes; a mismatch would read or write past one
    // array.
    static_assert(sizeof out->file == sizeof face.file && sizeof out->family == sizeof face.family);
    std::memcpy(out->file, face.file, sizeof out->file);
    std::memcpy(out->family, face.family, sizeof out->family);
    out->faceIndex = face.faceIndex;
    out->bold = face.bold;
    out->italic = face.italic;
    return 1;
}
