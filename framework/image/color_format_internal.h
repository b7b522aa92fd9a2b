// Channel helpers shared by the encoders, the image records and the
// converter of framework/image.
#pragma once

#include <cstdint>

#include "framework/image/color_format.h"

// The low 8 bits of value placed in a channel of width bits at shift.
uint32_t EncodeChannel(int value, int width, int shift);
// A channel of a pixel value scaled to 0..255 (0 for an absent channel).
int DecodeChannel(uint32_t value, uint32_t mask, int width, int shift);
// Kinds 2 and 3 of the software images: all channels share one mask.
bool IsSingleChannelFormat(const ColorFormat* format);
// One-byte pixels that index the format's palette.
bool IsIndexedFormat(const ColorFormat* format);
// The grey level a single-channel pixel stores for a color.
int GrayLevel(int red, int green, int blue);
// Lowest index of the palette entries nearest to the color.
int NearestPaletteIndex(const ColorFormat* format, int red, int green, int blue);
