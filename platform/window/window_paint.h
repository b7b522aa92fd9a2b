// Painting: each window has an update region (kept as its bounding
// rectangle). While it is not empty and the queue holds nothing more urgent,
// the window gets WM_PAINT; OsBeginPaint hands out the region and empties it.
#pragma once

#include "platform/window/window_types.h"

struct OsPaintStruct {
    OsDeviceContext* dc;
    int erase;        // 1 when WM_ERASEBKGND left the background to the painter
    OsRect paint;     // the region to paint, in client coordinates
};

// rect null = the whole client area. erase: WM_ERASEBKGND goes out with the
// next OsBeginPaint. 1 on success.
int OsInvalidateRect(OsWindow* window, const OsRect* rect, int erase);
int OsValidateRect(OsWindow* window, const OsRect* rect);
// 1 when the update region is not empty; rect (may be null) gets it.
int OsGetUpdateRect(OsWindow* window, OsRect* rect);
// Sends WM_PAINT at once when the update region is not empty.
int OsUpdateWindow(OsWindow* window);

OsDeviceContext* OsBeginPaint(OsWindow* window, OsPaintStruct* paint);
int OsEndPaint(OsWindow* window, const OsPaintStruct* paint);
// Fills a client rectangle with a stock brush (BLACK_BRUSH, WHITE_BRUSH;
// NULL_BRUSH paints nothing) and shows it. 1 on success.
int OsFillRect(OsDeviceContext* dc, const OsRect* rect, int brush);
