// LoadGraphicFile: a picture file becomes a graphic that remembers its file,
// so that the default restore function reads it again after a rebuild.
#include "framework/core/system_state.h"
#include "framework/core/text_encoding.h"
#include "framework/diag/log.h"
#include "framework/graphics/graphic_handles.h"
#include "framework/imagefile/image_file.h"
#include "zavik/zavik.h"

int LoadGraphicFile(const char* fileName) {
    if (!IsLibraryRunning()) return -1;
    if (fileName == nullptr) return WriteLog("画像ファイル名が指定されていません\n");
    ImageData image;
    if (ReadImageFile(fileName, &image) != 0) return -1;
    // A picture with transparency keeps it even when new graphics are
    // made without an alpha channel.
    int alpha = GetCreateGraphicAlphaChannel() || image.format.alphaMask != 0;
    int handle = CreateGraphicWithAlpha(image.width, image.height, alpha);
    if (handle != -1 &&
        (TransferImageToGraphic(&image, nullptr, 0, 0, image.width, image.height, 0, 0, handle) != 0 ||
         SetGraphicSourceFile(handle, fileName, -1) != 0)) {
        DeleteGraphic(handle);
        handle = -1;
    }
    ReleaseImageData(&image);
    char logName[LOG_NAME_SIZE];
    if (handle == -1) {
        WriteLogFormat("右記の画像ファイルからグラフィックを作成できませんでした：%s",
                       TextForLog(fileName, logName, LOG_NAME_SIZE));
    }
    return handle;
}
