// The 2D drawing operations: a graphic at a point or stretched, a part of a
// graphic (plain or mirrored), and a filled box, all clipped to the draw area and sent through the batch.
#pragma once

#include <cstdint>

int DrawGraphicAt(int x, int y, int handle, int transparent);
// right < left or bottom < top mirrors the picture.
int DrawGraphicStretched(int left, int top, int right, int bottom, int handle, int transparent);
int DrawGraphicPart(int x, int y, int sourceX, int sourceY, int width, int height, int handle, int transparent,
                    int mirror);
int DrawFilledBox(int left, int top, int right, int bottom, uint32_t color);
