// Frame sizes of windows and the screen metrics. The frame parts have the
// sizes of the classic Windows look at 96 dots per inch (caption 19, fixed
// frame 3, sizing frame 4, client edge 2, border 1), so the window a style
// gives is as large as on that system.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

enum {
    SM_CXSCREEN = 0,
    SM_CYSCREEN = 1,
    SM_CYCAPTION = 4,
    SM_CXBORDER = 5,
    SM_CYBORDER = 6,
    SM_CXDLGFRAME = 7,
    SM_CYDLGFRAME = 8,
    SM_CYMENU = 15,
    SM_CXFRAME = 32,
    SM_CYFRAME = 33,
    SM_CXEDGE = 45,
    SM_CYEDGE = 46,
    SM_CYSMCAPTION = 51,
};

// Grows a client rectangle to the window rectangle of the styles.
// Returns 1 (0 for a null rectangle).
int OsAdjustWindowRectEx(OsRect* rect, uint32_t style, int hasMenu, uint32_t exStyle);
// One metric; 0 for an index the window system does not know.
int OsGetSystemMetrics(int index);
