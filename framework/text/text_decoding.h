// The entry of string drawing: a byte string in the text encoding (or, in
// Shift-JIS mode, the code page of the font's charset) becomes code points,
// which is all that layout and the glyph cache see.
//
// Application thread only, no lock.
#pragma once

#include <cstdint>

enum { DECODED_SHORT_TEXT = 256 };

// A decoded string: strings of up to 256 bytes need no allocation.
struct DecodedText {
    uint32_t* codePoints;
    int count;
    uint32_t shortCodePoints[DECODED_SHORT_TEXT];
};

// 0, or -1 when the longer string's block cannot be had (nothing to free
// then).
int DecodeText(const char* text, int charsetIndex, DecodedText* out);
void FreeDecodedText(DecodedText* text);
