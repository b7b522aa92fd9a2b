// The system's font mapper, kept apart from the GDI-like names of
// font_internal.h, which the Windows headers define as macros of their own.
#pragma once

struct MappedFace {
    char file[1024];
    int faceIndex;
    char family[256];  // UTF-8
    int bold;          // the face itself is bold
    int italic;        // the face itself is italic
};

// GDI's choice for a family (UTF-8; empty for the default monospace or
// proportional face), weight (100..900, 0 for any), italic flag and
// language ("ja", "ko" or null), with the file DirectWrite says it comes
// from. 1, or 0 when no face from a local file matched.
int MapFontFace(const char* family, int monospace, int weight, int italic, const char* language,
                MappedFace* out);
