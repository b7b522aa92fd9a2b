// The outline of an edged glyph: every body pixel of level v (1..16) puts
// the brush of the edge size around itself, the edge levels of the pixels
// it reaches combined in the order of the body pixels, rows top to bottom,
// each row left to right. Edge size 1 reaches the four direct neighbours,
// 2 to 4 their round brushes, 5 and more the square of side 2e + 1.
//
// The work grows with the glyph's area, not with area x brush: the brush is
// a union of rectangles, each a maximum filter along rows and then columns,
// and only pixels whose brush holds grey levels but no full one (the outer
// rim of the outline) combine their body pixels one by one.
#pragma once

#include <cstdint>

enum {
    // new = (256 - (16 - old) x (16 - v)) / 16, in body-pixel order.
    EDGE_COMBINE = 0,
    // new = the larger of old and v - 1.
    EDGE_KEEP_LARGER = 1,
};

// Bytes of work memory GrowGlyphEdge needs for a square cell of this side.
int GlyphEdgeScratchSize(int cell);

// body and edge: levels, one byte per pixel, rows of `pitch` bytes; the box
// width x height holds every body pixel e pixels away from its sides, and
// edge is zero in it on entry.
void GrowGlyphEdge(const uint8_t* body, uint8_t* edge, int pitch, int width, int height, int e, int mode,
                   uint8_t* scratch);
