// PNG through libpng. libpng reports errors by longjmp; the jump lands in
// this file only, before any frame of the caller.
#include <png.h>

#include <csetjmp>
#include <cstring>

#include "platform/imagefile/imagefile_internal.h"

namespace {

struct PngSource {
    const png_byte* data;
    size_t size, position;
    ImageFileInfo* info;
};

void ReadFromMemory(png_structp png, png_bytep out, size_t length) {
    PngSource* source = (PngSource*)png_get_io_ptr(png);
    if (length > source->size - source->position) png_error(png, "file ends early");
    memcpy(out, source->data + source->position, length);
    source->position += length;
}

void OnError(png_structp png, png_const_charp message) {
    PngSource* source = (PngSource*)png_get_error_ptr(png);
    ImageFileFail(source->info, message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Deflate makes at most 1032 bytes out of each byte it is given (a 258-byte
// match coded in two bits).
enum { MOST_INFLATED_PER_BYTE = 1032 };

// Reads the header, and the rows too when pixels is not null.
int ReadPng(const void* data, size_t size, ImageFileInfo* info, uint32_t* pixels, int pitch) {
    if (!LooksLikePng(data, size)) return ImageFileFail(info, "not a PNG file");
    PngSource source = {(const png_byte*)data, size, 0, info};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning);
    if (png == nullptr) return ImageFileFail(info, "out of memory");
    png_infop header = png_create_info_struct(png);
    if (header == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ImageFileFail(info, "out of memory");
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &header, nullptr);
        return -1;
    }
    png_set_read_fn(png, &source, ReadFromMemory);
    png_set_user_limits(png, IMAGEFILE_MAX_SIDE, IMAGEFILE_MAX_SIDE);
    png_read_info(png, header);
    int width = (int)png_get_image_width(png, header), height = (int)png_get_image_height(png, header);
    int type = png_get_color_type(png, header);
    int hasAlpha = (type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, header, PNG_INFO_tRNS) != 0;
    if (pixels == nullptr) {
        info->width = width, info->height = height, info->hasAlpha = hasAlpha;
        uint64_t bits = (uint64_t)png_get_bit_depth(png, header) * png_get_channels(png, header);
        uint64_t rowBytes = ((uint64_t)width * bits + 7) / 8;
        png_destroy_read_struct(&png, &header, nullptr);
        if (ImageFileSizeFits(info) != 0) return -1;
        return ImageFileDataHolds(info, rowBytes * (uint64_t)height, (uint64_t)size * MOST_INFLATED_PER_BYTE);
    }
    if (width != info->width || height != info->height) png_error(png, "picture changed size");
    // Every kind becomes 8-bit B, G, R, A bytes: a little-endian 0xAARRGGBB.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!hasAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, header);
    if (png_get_rowbytes(png, header) != (size_t)width * 4) png_error(png, "unexpected row layout");
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) png_read_row(png, (png_bytep)((char*)pixels + (size_t)y * pitch), nullptr);
    }
    // A file cut after its pixels is as damaged as one cut inside them.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &header, nullptr);
    return 0;
}

}  // namespace

int LooksLikePng(const void* data, size_t size) {
    return size >= 8 && png_sig_cmp((png_const_bytep)data, 0, 8) == 0;
}

int ReadPngInfo(const void* data, size_t size, ImageFileInfo* info) {
    return ReadPng(data, size, info, nullptr, 0);
}

int DecodePng(const void* data, size_t size, ImageFileInfo* info, uint32_t* pixels, int pitch) {
    if (pixels == nullptr || pitch < info->width * 4) return ImageFileFail(info, "no room for the pixels");
    return ReadPng(data, size, info, pixels, pitch);
}
