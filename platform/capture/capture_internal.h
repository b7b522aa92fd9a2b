// State of the capture mode and the piece that talks to zlib.
#pragma once

#include <cstdint>
#include <cstdio>

#include "platform/capture/capture.h"

enum { CAPTURE_PATH_SIZE = 4096 };

struct CaptureFrames {
    int checked;                 // the environment has been read
    int on;
    uint32_t every;
    uint32_t shown;              // pictures shown so far
    char dir[CAPTURE_PATH_SIZE];
};

struct CaptureSound {
    int checked;
    int on;
    FILE* file;                  // the WAVE file being written, or null
    uint32_t files;              // WAVE files started so far
    uint32_t rate;
    uint16_t channels, bits;
    uint32_t dataBytes;
    char dir[CAPTURE_PATH_SIZE];
};

// The PNG bytes of an RGB picture: a malloc'd buffer the caller frees, or
// null when memory runs out.
uint8_t* CaptureEncodePng(int width, int height, int pitch, const uint8_t* pixels, size_t* size);
