// What the image readers share.
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/image/color_format.h"

// Logs why the file could not be read; always -1.
int ImageFileError(const char* fileName, const char* reason);
// A zeroed 32-bit image, A8R8G8B8 when alpha is set; -1 with a log line for
// a size outside the limits or no memory.
int CreateFileImage(ImageData* image, int width, int height, int alpha, const char* fileName);

inline uint32_t* ImageRow(ImageData* image, int y) {
    return (uint32_t*)((uint8_t*)image->pixels + (size_t)y * image->pitch);
}
inline uint32_t ReadU16(const uint8_t* p) { return (uint32_t)p[0] | (uint32_t)p[1] << 8; }
inline uint32_t ReadU32(const uint8_t* p) { return ReadU16(p) | ReadU16(p + 2) << 16; }
