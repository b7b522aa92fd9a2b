// The 2D drawing operations: a graphic at a point, stretched or on a free
// quadrilateral, a part of a graphic (plain, mirrored or stretched), and a
// filled box, all clipped to the draw area and sent through the batch.
#pragma once

#include <cstdint>

int DrawGraphicAt(int x, int y, int handle, int transparent);
// right < left or bottom < top mirrors the picture.
int DrawGraphicStretched(int left, int top, int right, int bottom, int handle, int transparent);
int DrawGraphicPart(int x, int y, int sourceX, int sourceY, int width, int height, int handle, int transparent,
                    int mirror);
// The source rectangle of the graphic stretched onto the target rectangle;
// right < left or bottom < top mirrors it.
int DrawGraphicPartStretched(int left, int top, int right, int bottom, int sourceX, int sourceY, int width,
                             int height, int handle, int transparent);
// The graphic's top-left, top-right, bottom-left and bottom-right corners
// land on the four points in that order.
int DrawGraphicQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4, int handle,
                    int transparent);
int DrawFilledBox(int left, int top, int right, int bottom, uint32_t color);
