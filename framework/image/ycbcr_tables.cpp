/*
 * Builds the shared lookup tables in one pass: a saturating clamp covering indexes -512..767, and
 * per-value products, e.g. Cr 200 gives crToRed 72 * 26148 = 1882656.
 */
#include "framework/image/ycbcr_tables.h"

YCbCrTables g_YCbCrTables;

void BuildYCbCrTables(void) {
    YCbCrTables* t = &g_YCbCrTables;
    for (int index = -512; index < 768; ++index)
        t->clamp[index + 512] = static_cast<unsigned char>(index < 0 ? 0 : index > 255 ? 255 : index);
    for (int i = 0; i < 256; ++i) {
        t->crToRed[i] = (i - 128) * 26148;
        t->cbToGreen[i] = -(i - 128) * 6406;
        t->crToGreen[i] = -(i - 128) * 13320;
        t->cbToBlue[i] = (i - 128) * 33062;
        t->luma[i] = (i - 16) * 19070;
    }
}
