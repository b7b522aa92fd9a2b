// Image files: BMP, TGA, PNG and JPEG pictures read into plain 32-bit
// images (A8R8G8B8 when the picture has transparency, X8R8G8B8 otherwise),
// through the file access layer so that pictures inside archives load too.
// Every reader stays inside the bytes it is given, whatever they claim;
// a picture it cannot read gives -1 and a log line naming the file.
//
// Application thread only (the file access layer and the log).
#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/image/color_format.h"

// Pictures larger than this on a side, or in all, are refused.
enum { IMAGE_FILE_MAX_SIDE = 16384, IMAGE_FILE_MAX_PIXELS = 64 * 1024 * 1024 };

// Reads and decodes the file; the image is released with ReleaseImageData.
int ReadImageFile(const char* fileName, ImageData* image);
// The same for a file already in memory; the name is for the log only.
int DecodeImageFile(const void* data, size_t size, const char* fileName, ImageData* image);

// The readers written here; the image is empty after a failure.
int ReadBmpImage(const uint8_t* data, size_t size, const char* fileName, ImageData* image);
int ReadTgaImage(const uint8_t* data, size_t size, const char* fileName, ImageData* image);
