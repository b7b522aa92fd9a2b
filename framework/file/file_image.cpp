#include "framework/file/file_image.h"

#include "framework/core/text_encoding.h"
#include "framework/diag/log.h"
#include "framework/diag/tracked_memory.h"
#include "framework/file/file_access.h"

int LoadFileImage(const char* name, void** image, int* size) {
    int file = FileOpen(name, FILE_NO_CACHE, FILE_RESERVED, FILE_WAIT);
    char logName[LOG_NAME_SIZE];
    if (file == 0)
        return WriteLogFormat("右記のファイルのオープンに失敗しました：%s", TextForLog(name, logName, LOG_NAME_SIZE));
    FileSeek(file, 0, SEEK_FROM_END);
    int length = FileTell(file);
    FileSeek(file, 0, SEEK_FROM_START);
    void* block = length >= 0 ? TrackedAlloc(length > 0 ? length : 1, "", 0) : nullptr;
    if (block == nullptr) {
        FileClose(file);
        return WriteLogFormat("右記のファイルのロードに必要なメモリの確保に失敗しました：%s",
                              TextForLog(name, logName, LOG_NAME_SIZE));
    }
    // A disk file counts the one element read, an archive member the bytes.
    // A read that fails leaves no image rather than one of stale bytes.
    int read = length > 0 ? FileRead(block, length, 1, file) : 1;
    FileClose(file);
    if (read != 1 && read != length) {
        TrackedFree(block);
        return -1;
    }
    *image = block;
    *size = length;
    return 0;
}
