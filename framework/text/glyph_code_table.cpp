/*
 * Maps code points to the cache's slots: a direct array up to U+FFFF and, above it, pages of 256
 * slots allocated zeroed on first need.
 */
#include "framework/text/glyph_code_table.h"

#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/text/font_handles.h"

GlyphCodeSlot* FindCodeSlot(FontRecord* f, uint32_t code, int make) {
    if (code < GLYPH_CODE_COUNT) return &f->codes[code];
    if (code > 0x10FFFF) return nullptr;
    // Example: U+1F600 is 0xF600 past the array, which is page 246, slot 0.
    uint32_t page = (code - GLYPH_CODE_COUNT) / GLYPH_PAGE_SIZE;
    GlyphCodeSlot*& slots = f->highPages[page];
    if (slots == nullptr && make) {
        slots = (GlyphCodeSlot*)TrackedAllocZeroed((int)(GLYPH_PAGE_SIZE * sizeof(GlyphCodeSlot)), "", 0);
    }
    return slots != nullptr ? &slots[(code - GLYPH_CODE_COUNT) % GLYPH_PAGE_SIZE] : nullptr;
}

void ClearCodeTable(FontRecord* f) {
    memset(f->codes, 0, sizeof f->codes);
    for (GlyphCodeSlot* slots : f->highPages) {
        if (slots != nullptr) memset(slots, 0, GLYPH_PAGE_SIZE * sizeof(GlyphCodeSlot));
    }
}

void FreeCodeTable(FontRecord* f) {
    for (GlyphCodeSlot*& slots : f->highPages) {
        TrackedFree(slots);
        // The pointer is reset so that a later lookup makes a fresh page.
        slots = nullptr;
    }
}
