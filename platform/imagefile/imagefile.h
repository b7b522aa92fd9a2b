// PNG and JPEG pictures decoded from memory into 32-bit pixels. The caller
// first reads the size, allocates the rows, then decodes into them; a
// damaged picture gives -1 and the library's own message, never a crash.
//
// Threads: any thread; the calls share no state.
#pragma once

#include <cstddef>
#include <cstdint>

enum { IMAGEFILE_MAX_SIDE = 16384, IMAGEFILE_ERROR_SIZE = 160 };

struct ImageFileInfo {
    int width, height;
    int hasAlpha;                       // the picture carries transparency
    char error[IMAGEFILE_ERROR_SIZE];   // why the last call failed
};

// 1 when the bytes start like a file of the kind.
int LooksLikePng(const void* data, size_t size);
int LooksLikeJpeg(const void* data, size_t size);

// Width, height and alpha of the picture; -1 when it cannot be read, is
// larger than IMAGEFILE_MAX_SIDE on a side, or claims more pixels than its
// bytes can hold (so that no memory is taken for a header alone). A JPEG
// is bounded so only where the decoder would hold the whole picture before
// its first row (several scans, Huffman-coded): its rows are asked for as
// they are decoded instead.
int ReadPngInfo(const void* data, size_t size, ImageFileInfo* info);
int ReadJpegInfo(const void* data, size_t size, ImageFileInfo* info);

// Decodes into rows of 0xAARRGGBB pixels (alpha 255 where the picture has
// none), info as filled by the Read...Info call on the same bytes. For a
// PNG, pixels holds info->height rows of pitch bytes.
int DecodePng(const void* data, size_t size, ImageFileInfo* info, uint32_t* pixels, int pitch);
// A JPEG's rows are asked for one by one as the decoder delivers them, from
// row 0 down: rowAt gives the memory of row y (info->width pixels), or null
// to stop the decoding with an error.
typedef uint32_t* (*ImageFileRowAt)(void* context, int y);
int DecodeJpeg(const void* data, size_t size, ImageFileInfo* info, ImageFileRowAt rowAt, void* context);
