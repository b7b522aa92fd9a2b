// TGA pictures: 8-bit grey, 24 and 32-bit true color, uncompressed or
// run-length encoded, stored from either corner. Everything becomes 32-bit
// pixels; a 32-bit picture keeps its alpha when the header announces it.
#include <cstring>

#include "framework/imagefile/image_file.h"
#include "framework/imagefile/image_file_internal.h"

namespace {

enum { HEADER_SIZE = 18, TYPE_TRUE_COLOR = 2, TYPE_GREY = 3, TYPE_RLE = 8 };

struct TgaLayout {
    int width, height, bytes, alpha;
    int topDown, rightToLeft;
    size_t pixelOffset;
};

uint32_t Pixel(const TgaLayout* tga, const uint8_t* p) {
    if (tga->bytes == 1) return 0xFF000000u | p[0] * 0x010101u;
    uint32_t alpha = tga->bytes == 4 && tga->alpha ? p[3] : 0xFF;
    return alpha << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
}

// Pixel number i of the file into its place in the image.
void Put(const TgaLayout* tga, ImageData* image, size_t i, uint32_t pixel) {
    int x = (int)(i % tga->width), y = (int)(i / tga->width);
    if (tga->rightToLeft) x = tga->width - 1 - x;
    if (!tga->topDown) y = tga->height - 1 - y;
    ImageRow(image, y)[x] = pixel;
}

int ReadLayout(const uint8_t* data, size_t size, TgaLayout* tga, const char* fileName) {
    if (size < HEADER_SIZE) return ImageFileError(fileName, "TGAのヘッダが足りません");
    int type = data[2] & ~TYPE_RLE, depth = data[16], descriptor = data[17];
    if (!((type == TYPE_GREY && depth == 8) || (type == TYPE_TRUE_COLOR && (depth == 24 || depth == 32)))) {
        return ImageFileError(fileName, "対応していないTGAの形式です");
    }
    tga->width = (int)ReadU16(data + 12), tga->height = (int)ReadU16(data + 14);
    tga->bytes = depth / 8;
    tga->alpha = depth == 32 && (descriptor & 15) != 0;
    tga->topDown = (descriptor & 0x20) != 0;
    tga->rightToLeft = (descriptor & 0x10) != 0;
    // The picture follows the id text and any (unused) color map.
    size_t mapBytes = data[1] != 0 ? (size_t)ReadU16(data + 5) * ((data[7] + 7) / 8) : 0;
    tga->pixelOffset = HEADER_SIZE + (size_t)data[0] + mapBytes;
    if (tga->pixelOffset > size) return ImageFileError(fileName, "画素データが足りません");
    return 0;
}

int ReadRuns(const uint8_t* data, size_t size, const TgaLayout* tga, ImageData* image, const char* fileName) {
    size_t total = (size_t)tga->width * tga->height, at = tga->pixelOffset;
    size_t bytes = (size_t)tga->bytes;
    for (size_t i = 0; i < total;) {
        if (at >= size) return ImageFileError(fileName, "画素データが足りません");
        int packet = data[at++];
        size_t count = (size_t)(packet & 0x7F) + 1;
        // A run past the last pixel is cut there.
        if (count > total - i) count = total - i;
        if (packet & 0x80) {
            if (size - at < bytes) return ImageFileError(fileName, "画素データが足りません");
            uint32_t pixel = Pixel(tga, data + at);
            at += bytes;
            for (size_t k = 0; k < count; ++k) Put(tga, image, i++, pixel);
        } else {
            if ((size - at) / bytes < count) return ImageFileError(fileName, "画素データが足りません");
            for (size_t k = 0; k < count; ++k, at += bytes) Put(tga, image, i++, Pixel(tga, data + at));
        }
    }
    return 0;
}

}  // namespace

int ReadTgaImage(const uint8_t* data, size_t size, const char* fileName, ImageData* image) {
    memset(image, 0, sizeof(*image));
    TgaLayout tga = {};
    if (data == nullptr) size = 0;
    if (ReadLayout(data, size, &tga, fileName) != 0) return -1;
    if (tga.width == 0 || tga.height == 0) return ImageFileError(fileName, "画像の大きさが不正です");
    size_t total = (size_t)tga.width * tga.height, left = size - tga.pixelOffset;
    // Even runs of 128 pixels need one packet of 1 + bytes per run, so a
    // picture the data cannot fill is refused before its memory is taken.
    int rle = (data[2] & TYPE_RLE) != 0;
    size_t most = rle ? left / (1 + tga.bytes) * 128 : left / tga.bytes;
    if (total > most) return ImageFileError(fileName, "画素データが足りません");
    if (CreateFileImage(image, tga.width, tga.height, tga.alpha, fileName) != 0) return -1;
    if (rle) {
        if (ReadRuns(data, size, &tga, image, fileName) != 0) {
            ReleaseImageData(image);
            return -1;
        }
        return 0;
    }
    for (size_t i = 0; i < total; ++i) Put(&tga, image, i, Pixel(&tga, data + tga.pixelOffset + i * tga.bytes));
    return 0;
}
