// The code table of a font: one slot per code point telling whether the
// character is cached and in which entry. U+0000..U+FFFF sit in the font
// record; the planes above take pages of 256 slots, made when a character
// of the page is first cached and kept until the font is deleted, so an
// entry's pointer back to its slot stays good.
//
// Application thread only, no lock.
#pragma once

#include <cstdint>

struct FontRecord;
struct GlyphCodeSlot;

// The slot of a code point. Null beyond U+10FFFF, and for a page that does
// not exist yet unless make is 1 (then null only when it cannot be made).
GlyphCodeSlot* FindCodeSlot(FontRecord* font, uint32_t codePoint, int make);
// Every slot uncached; the pages stay.
void ClearCodeTable(FontRecord* font);
void FreeCodeTable(FontRecord* font);
