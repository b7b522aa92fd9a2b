// String drawing: byte strings in the text encoding (in Shift-JIS mode, the
// code page of the font's charset) decoded to code points by
// DrawTextWithFont, then drawn glyph by glyph from the font's cache, through the font's cache texture on the
// Direct3D path or written into the software draw image otherwise. On the
// software path, text that blends (a blend mode, or anti-aliased glyphs) is
// laid out in the screen's work image first and then blended onto the draw
// image. No byte is interpreted: control characters are glyphs like any
// other and the line never breaks.
//
// Application thread only, no lock.
#pragma once

#include <cstdint>

#include "framework/image/mem_img.h"
#include "zavik/zavik.h"

// Below the entry, text is count code points.
int DrawTextTextured(int x, int y, const uint32_t* text, int count, uint32_t color, int fontHandle, uint32_t edgeColor);
int DrawTextSoftware(int x, int y, const uint32_t* text, int count, uint32_t color, int fontHandle, uint32_t edgeColor);
// Walks the string placing each glyph (draw 1) or only measuring it (draw
// 0). With a target image the glyphs are written into it, clipped to the
// clip rectangle (anti-aliased coverage becomes the pixels' alpha in a
// target that has alpha); without one they are drawn from the cache texture.
// Returns the total advance in pixels, or -1. width/height may be null.
int LayoutText(int draw, int x, int y, const uint32_t* text, int count, uint32_t color, MemImgHeader* target,
               const MemImgRect* clip, int transparent, int fontHandle, uint32_t edgeColor, int* width, int* height);
