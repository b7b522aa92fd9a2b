// The glyph cache of a font: square cells filled in strict rotation with
// glyphs from the platform font, composed in the font's base image and
// copied into its cache texture, or kept in a byte image for the software
// path.
//
// Application thread only, no lock.
#pragma once

#include <cstdint>

// One character of a split string: first byte, second byte (0 for a
// single-byte character), 0.
struct CharRecord {
    uint8_t bytes[3];
};

int ClearGlyphCache(int fontHandle);
// Makes the cache texture when it is missing (and then empties the cache).
int BuildCacheTexture(int fontHandle);
// Splits the string into records and renders its uncached characters, each
// once, at most as many as the cache has cells.
int PrecacheString(int fontHandle, const char* text, int length, CharRecord* records, int* count);
struct GlyphCacheEntry;
GlyphCacheEntry* RenderGlyphs(int count, const CharRecord* list, int fontHandle);

// The cache key of a character: first byte in the low 8 bits.
inline int CharCode(const CharRecord* record) { return record->bytes[0] | record->bytes[1] << 8; }
