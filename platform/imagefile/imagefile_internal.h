// What the PNG and JPEG halves share.
#pragma once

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
