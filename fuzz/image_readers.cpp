// Picture files from arbitrary bytes along the whole path a loaded graphic
// takes: the kind chosen from the bytes, each reader (BMP, TGA, PNG, JPEG)
// staying inside them, filling every row it allocated or refusing with an
// empty image, then the picture converted into every texture layout and
// every software image kind, with and without the color key, clipped to a
// small destination at an offset the bytes choose. Everything taken is
// freed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/image/color_format.h"
#include "framework/image/mem_img.h"
#include "framework/imagefile/image_file.h"
#include "platform/gpu/gpu.h"
#include "platform/imagefile/imagefile.h"

namespace {

enum { TILE = 64 };

void CheckImage(int result, const ImageData* image) {
    if (result != 0) {
        if (image->pixels != nullptr) std::abort();
        return;
    }
    if (image->width <= 0 || image->height <= 0 || image->pitch != image->width * 4) std::abort();
    // Touch every pixel: all of them lie inside the block.
    volatile uint32_t sum = 0;
    for (int y = 0; y < image->height; ++y) {
        const uint32_t* row = (const uint32_t*)((const uint8_t*)image->pixels + (size_t)y * image->pitch);
        for (int x = 0; x < image->width; ++x) sum = sum + row[x];
    }
}

// The picture into a tile of each texture layout the graphics choose from,
// at an offset that may put part of it outside.
void ConvertIntoTextures(const ImageData* image, int offsetX, int offsetY, uint32_t key) {
    static const uint32_t layouts[] = {D3DFMT_R5G6B5,   D3DFMT_X1R5G5B5, D3DFMT_X8R8G8B8,
                                       D3DFMT_A4R4G4B4, D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5};
    static uint32_t tile[TILE * TILE];
    const PixelSurface from = {&image->format, image->pixels, image->pitch, image->width, image->height};
    for (uint32_t layout : layouts) {
        const PixelSurface to = {ColorFormatForD3dFormat(layout), tile, TILE * 4, TILE, TILE};
        for (int keyOn = 0; keyOn < 2; ++keyOn) {
            ConvertTransparency transparency = {};
            transparency.keyOn = keyOn;
            transparency.keyColor = key;
            if (ConvertImageRect(&to, offsetX, offsetY, &from, 0, 0, image->width, image->height, &transparency) < 0) {
                std::abort();
            }
        }
        // The picture as its own alpha image, as an alpha-channel graphic takes it.
        ConvertTransparency withAlpha = {};
        withAlpha.alphaImage = &from;
        ConvertImageRect(&to, offsetX, offsetY, &from, 0, 0, image->width, image->height, &withAlpha);
    }
}

// The same into the software path's images: both kinds, with and without
// an alpha plane, with and without the transparent color.
void ConvertIntoSoftwareImages(const ImageData* image, int offsetX, int offsetY, uint32_t key) {
    for (int kind = MEMIMG_R5G6B5; kind <= MEMIMG_X8R8G8B8; ++kind) {
        for (int alpha = 0; alpha < 2; ++alpha) {
            MemImgHeader header = {};
            if (CreateMemImg(&header, TILE, TILE, -1, key, kind, 0, alpha, 0, nullptr) != 0) std::abort();
            for (int useKey = 0; useKey < 2; ++useKey) {
                TransferToMemImg(image, nullptr, &header, 0, 0, image->width, image->height, offsetX, offsetY, useKey);
            }
            ReleaseMemImg(&header);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // A copy of exactly the input's size, so that any read past it is seen.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(bytes, data, size);
    ImageData image;
    // Each reader on its own, whatever the bytes look like, then the choice
    // of reader that loading makes.
    CheckImage(ReadBmpImage(bytes, size, "fuzz.bmp", &image), &image);
    ReleaseImageData(&image);
    CheckImage(ReadTgaImage(bytes, size, "fuzz.tga", &image), &image);
    ReleaseImageData(&image);
    int result = DecodeImageFile(bytes, size, "fuzz.img", &image);
    CheckImage(result, &image);
    if (result == 0) {
        uint32_t seed = size >= 4 ? (uint32_t)bytes[size - 1] | (uint32_t)bytes[size - 2] << 8 : 0;
        int offsetX = (int)(seed % 97) - 48, offsetY = (int)(seed / 97 % 97) - 48;
        uint32_t key = image.width > 0 ? ((const uint32_t*)image.pixels)[0] & 0xFFFFFF : 0;
        ConvertIntoTextures(&image, offsetX, offsetY, key);
        ConvertIntoSoftwareImages(&image, offsetX, offsetY, key);
    }
    ReleaseImageData(&image);
    std::free(bytes);
    if (CheckTrackedMemory() != 0) std::abort();
    return 0;
}
