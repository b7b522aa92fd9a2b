// BMP and TGA pictures from arbitrary bytes: each reader stays inside the
// bytes, fills every row it allocated, refuses with an empty image, and
// frees what it took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/diag/tracked_memory.h"
#include "framework/imagefile/image_file.h"

static void CheckImage(int result, ImageData* image) {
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
    ReleaseImageData(image);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    // A copy of exactly the input's size, so that any read past it is seen.
    uint8_t* bytes = static_cast<uint8_t*>(std::malloc(size > 0 ? size : 1));
    std::memcpy(bytes, data, size);
    ImageData image;
    CheckImage(ReadBmpImage(bytes, size, "fuzz.bmp", &image), &image);
    CheckImage(ReadTgaImage(bytes, size, "fuzz.tga", &image), &image);
    std::free(bytes);
    if (CheckTrackedMemory() != 0) std::abort();
    return 0;
}
