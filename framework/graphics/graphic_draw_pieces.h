// What the graphic draws share: the checks before a draw and the walk over
// the overlaps of a graphic's tiles with the blend source's tiles.
// Application thread only.
#pragma once

#include "framework/graphics/device_state.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/graphics/vertex_batch.h"

// 1 to draw, 0 to return 0 without drawing (empty draw area, software
// path), -1 to fail (not started, not a graphic, blend source missing or
// smaller than the graphic, no device). Waits while the application is
// inactive. source is null without a blend source graphic.
int CheckGraphicDraw(int handle, GraphicRecord** graphic, const GraphicRecord** source);

// Opens the scene and gives the image kind and PrepareDrawState flags of a
// textured 2D draw of the graphic.
void BeginGraphicDraw(const GraphicRecord* graphic, int transparent, DrawImageKind* kind, int* flags);

// Subtraction on a device without blend operations: invert the rectangle,
// run the draw with additive blending, invert again, leaving blend mode 3
// set. The two inversions cancel wherever the draw left a pixel alone.
int SubtractWithoutBlendOperation(int left, int top, int right, int bottom, int (*draw)(void* context),
                                  void* context);

// A rectangle where a piece of the graphic lies on a piece of the blend
// source (laid top-left to top-left): corners left-top, right-top,
// left-bottom, right-bottom with x and y in graphic pixels and the
// coordinates of both tiles.
struct SourceOverlap {
    const DrawPiece* piece;
    const DrawPiece* under;
    QuadCorner corners[4];
    SourceCorner sources[4];
};
typedef void (*SourceOverlapVisitor)(const SourceOverlap* overlap, void* context);
void ForEachSourceOverlap(const GraphicRecord* graphic, const GraphicRecord* source, SourceOverlapVisitor visit,
                          void* context);
