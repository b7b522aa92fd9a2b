// Lookup tables of the video decoder's YCbCr to RGB conversion, built at
// start-up. Factors are in units of 1/16384.
#pragma once

struct YCbCrTables {
    unsigned char clamp[1280];  // index + 512 for indexes -512..767
    int crToRed[256];
    int cbToGreen[256];
    int crToGreen[256];
    int cbToBlue[256];
    int luma[256];
};

extern YCbCrTables g_YCbCrTables;

void BuildYCbCrTables(void);
