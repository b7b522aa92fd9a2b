// Drawing one software image onto another: a rectangle of the source placed
// at a point of the destination, clipped, and combined with the pixels
// already there by a blend mode. It is the software path's counterpart of a
// textured draw with transparency, so the modes follow what the device's
// blend states do with the same picture:
//   0, 6, 7  plain: the source over the destination by its coverage
//   1, 10    alpha blending: coverage scaled by the blend parameter
//   2, 5     additive: destination + source x coverage x parameter
//   3        subtractive: destination - source x coverage x parameter
//   4, 11    multiply: destination x source, faded to "unchanged" as the
//            coverage falls (the parameter takes no part)
//   8        the destination stays unchanged
//   9        inversion: source x (1 - destination), by coverage
// Coverage is the source pixel's alpha when its format has alpha, else 0
// for a pixel equal to the source's transparent color and full otherwise;
// with transparency off every pixel is fully covered.
//
// Application thread only, no locks.
#pragma once

#include "framework/image/mem_img.h"

// Blends source rectangle sourceRect (the whole source when null) into dest
// with its top-left at (destX, destY), inside clip (the whole destination
// when null) and inside both images. -1 for an image that is not live, an
// indexed image (no blending through a palette) or a mode outside 0..11.
int BlendMemImg(MemImgHeader* dest, int destX, int destY, const MemImgHeader* source, const MemImgRect* sourceRect,
                const MemImgRect* clip, int useTransparent, int blendMode, int blendParam);
