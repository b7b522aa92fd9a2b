// Choosing the reader for a file's bytes, and the image they all fill.
#include "framework/imagefile/image_file.h"

#include <cstring>

#include "framework/core/text_encoding.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/file_image.h"
#include "framework/imagefile/image_file_internal.h"
#include "platform/imagefile/imagefile.h"

int ImageFileError(const char* fileName, const char* reason) {
    char logName[LOG_NAME_SIZE];
    return WriteLogFormat("右記の画像ファイルを読み込めませんでした（%s）：%s", reason,
                          TextForLog(fileName, logName, LOG_NAME_SIZE));
}

// The image of a file's picture with memory for its first rows only (the
// size checks are the whole picture's); height is the picture's.
static int CreateImageRows(ImageData* image, int width, int height, int rows, int alpha, const char* fileName) {
    memset(image, 0, sizeof(*image));
    if (width <= 0 || height <= 0) return ImageFileError(fileName, "画像の大きさが不正です");
    if (width > IMAGE_FILE_MAX_SIDE || height > IMAGE_FILE_MAX_SIDE ||
        (int64_t)width * height > IMAGE_FILE_MAX_PIXELS) {
        return ImageFileError(fileName, "画像が大きすぎます");
    }
    ColorFormat format;
    (alpha ? InitArgb32ColorFormat : InitXrgb32ColorFormat)(&format);
    if (CreateImageData(image, &format, width, rows) != 0) return ImageFileError(fileName, "メモリの確保に失敗しました");
    image->height = height;
    return 0;
}

int CreateFileImage(ImageData* image, int width, int height, int alpha, const char* fileName) {
    return CreateImageRows(image, width, height, height, alpha, fileName);
}

// A JPEG's rows go into memory that grows with the rows decoded (doubling),
// so that a header claiming more than its data decodes to takes no more
// memory than the rows that came out.
struct GrowingRows {
    ImageData* image;
    int rows;   // rows the memory holds
};

enum { FIRST_JPEG_ROWS = 64 };

static uint32_t* JpegRowAt(void* context, int y) {
    GrowingRows* grow = (GrowingRows*)context;
    ImageData* image = grow->image;
    if (y >= grow->rows) {
        int rows = grow->rows * 2 < image->height ? grow->rows * 2 : image->height;
        void* pixels = TrackedRealloc(image->pixels, image->pitch * rows, "", 0);
        if (pixels == nullptr) return nullptr;
        image->pixels = pixels;
        grow->rows = rows;
    }
    return (uint32_t*)((uint8_t*)image->pixels + (size_t)y * image->pitch);
}

// PNG and JPEG go through the platform's decoders into an image of ours.
static int DecodeWithLibrary(int png, const void* data, size_t size, const char* fileName, ImageData* image) {
    ImageFileInfo info = {};
    int read = png ? ReadPngInfo(data, size, &info) : ReadJpegInfo(data, size, &info);
    if (read != 0) return ImageFileError(fileName, info.error);
    int rows = png || info.height < FIRST_JPEG_ROWS ? info.height : FIRST_JPEG_ROWS;
    if (CreateImageRows(image, info.width, info.height, rows, info.hasAlpha, fileName) != 0) return -1;
    GrowingRows grow = {image, rows};
    int decoded = png ? DecodePng(data, size, &info, (uint32_t*)image->pixels, image->pitch)
                      : DecodeJpeg(data, size, &info, JpegRowAt, &grow);
    if (decoded != 0) {
        ReleaseImageData(image);
        return ImageFileError(fileName, info.error);
    }
    return 0;
}

int DecodeImageFile(const void* data, size_t size, const char* fileName, ImageData* image) {
    memset(image, 0, sizeof(*image));
    if (data == nullptr) size = 0;
    const uint8_t* bytes = (const uint8_t*)data;
    if (size >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return ReadBmpImage(bytes, size, fileName, image);
    if (LooksLikePng(data, size)) return DecodeWithLibrary(1, data, size, fileName, image);
    if (LooksLikeJpeg(data, size)) return DecodeWithLibrary(0, data, size, fileName, image);
    if (size >= 4 && memcmp(bytes, "DDS ", 4) == 0) return ImageFileError(fileName, "DDSファイルには対応していません");
    // TGA files carry no signature; a color map flag of 0 or 1 and a known
    // image type are the nearest thing.
    int type = size >= 3 ? bytes[2] & ~8 : 0;
    if (size >= 3 && bytes[1] <= 1 && type >= 1 && type <= 3) return ReadTgaImage(bytes, size, fileName, image);
    return ImageFileError(fileName, "対応していない画像形式です");
}

int ReadImageFile(const char* fileName, ImageData* image) {
    memset(image, 0, sizeof(*image));
    if (fileName == nullptr) return -1;
    void* data = nullptr;
    int size = 0;
    if (LoadFileImage(fileName, &data, &size) != 0) return -1;
    int result = DecodeImageFile(data, (size_t)size, fileName, image);
    TrackedFree(data);
    return result;
}
