/*
 * Turns a zero-terminated byte string into code points with the codec of the font's charset. The
 * code points go into the inline array, or into a tracked block when the string is longer.
 * FreeDecodedText gives back that block.
 */
#include "framework/text/text_decoding.h"

#include <cstring>

#include "framework/core/text_encoding.h"
#include "framework/diag/tracked_memory.h"

int DecodeText(const char* text, int charsetIndex, DecodedText* out) {
    int length = (int)strlen(text);
    out->codePoints = out->shortCodePoints;
    out->count = 0;
    // A character takes at least one byte.
    if (length > DECODED_SHORT_TEXT) {
        out->codePoints = (uint32_t*)TrackedAlloc(length * (int)sizeof(uint32_t), "", 0);
        if (out->codePoints == nullptr) return -1;
    }
    int codec = TextCodecOfCharset(charsetIndex);
    const uint8_t* bytes = (const uint8_t*)text;
    // Each step advances by the byte count DecodeCharacter reports, and the count of code points
    // grows by one.
    for (int i = 0; i < length;) i += DecodeCharacter(codec, bytes + i, length - i, &out->codePoints[out->count++]);
    return 0;
}

void FreeDecodedText(DecodedText* text) {
    if (text->codePoints != text->shortCodePoints) TrackedFree(text->codePoints);
    text->codePoints = text->shortCodePoints;
    text->count = 0;
}
