// What the PNG and JPEG halves share.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/imagefile/imagefile.h"

// Copies the library's message into info->error; always -1.
inline int ImageFileFail(ImageFileInfo* info, const char* message) {
    size_t length = strnlen(message, sizeof(info->error) - 1);
    memcpy(info->error, message, length);
    info->error[length] = '\0';
    return -1;
}

inline int ImageFileSizeFits(ImageFileInfo* info) {
    if (info->width <= 0 || info->height <= 0) return ImageFileFail(info, "empty picture");
    if (info->width > IMAGEFILE_MAX_SIDE || info->height > IMAGEFILE_MAX_SIDE) {
        return ImageFileFail(info, "picture too large");
    }
    return 0;
}

// A picture whose size asks for more than its compressed bytes can ever
// unpack to is refused before anything is allocated for it: needed and
// most in the same unit (bytes of raw rows, or pixels).
inline int ImageFileDataHolds(ImageFileInfo* info, uint64_t needed, uint64_t most) {
    return needed > most ? ImageFileFail(info, "picture larger than its data") : 0;
}
