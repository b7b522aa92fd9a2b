// The glyph cache of a font: square cells filled in strict rotation with
// glyphs from the platform font, composed in the font's base image and
// copied into its cache texture, or kept in a byte image for the software
// path.
//
// Application thread only, no lock.
#pragma once

#include <cstdint>

// Characters are Unicode code points: the string drawing entries decode
// the bytes they are given before anything reaches the cache.

int ClearGlyphCache(int fontHandle);
// Makes the cache texture when it is missing (and then empties the cache).
int BuildCacheTexture(int fontHandle);
// Renders the string's uncached characters, each once, at most as many as
// the cache has cells.
int PrecacheString(int fontHandle, const uint32_t* codePoints, int count);
struct GlyphCacheEntry;
// Renders the characters into the next cells; the entry of the last one,
// or null (also when a character beyond U+FFFF finds no room in the code
// table).
GlyphCacheEntry* RenderGlyphs(int count, const uint32_t* codePoints, int fontHandle);
// The cached entry of a character, or null.
GlyphCacheEntry* FindCachedGlyph(int fontHandle, uint32_t codePoint);
// The space and the ideographic space: an advance, never drawn.
inline int IsSpaceCharacter(uint32_t codePoint) { return codePoint == 0x20 || codePoint == 0x3000; }
