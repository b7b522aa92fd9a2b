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

int CreateFileImage(ImageData* image, int width, int height, int alpha, const char* fileName) {
    memset(image, 0, sizeof(*image));
    if (width <= 0 || height <= 0) return ImageFileError(fileName, "画像の大きさが不正です");
    if (width > IMAGE_FILE_MAX_SIDE || height > IMAGE_FILE_MAX_SIDE ||
        (int64_t)width * height > IMAGE_FILE_MAX_PIXELS) {
        return ImageFileError(fileName, "画像が大きすぎます");
    }
    ColorFormat format;
    (alpha ? InitArgb32ColorFormat : InitXrgb32ColorFormat)(&format);
    if (CreateImageData(image, &format, width, height) != 0) return ImageFileError(fileName, "メモリの確保に失敗しました");
    return 0;
}

// PNG and JPEG go through the platform's decoders into an image of ours.
static int DecodeWithLibrary(int png, const void* data, size_t size, const char* fileName, ImageData* image) {
    ImageFileInfo info = {};
    int read = png ? ReadPngInfo(data, size, &info) : ReadJpegInfo(data, size, &info);
    if (read != 0) return ImageFileError(fileName, info.error);
    if (CreateFileImage(image, info.width, info.height, info.hasAlpha, fileName) != 0) return -1;
    uint32_t* pixels = (uint32_t*)image->pixels;
    int decoded = png ? DecodePng(data, size, &info, pixels, image->pitch)
                      : DecodeJpeg(data, size, &info, pixels, image->pitch);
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
