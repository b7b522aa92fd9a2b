/*
 * Computes a style's frame thickness and caption height from fixed pixel sizes. Both
 * OsAdjustWindowRectEx and the client-area code use these sizes, so a rectangle grown here shrinks
 * back to the same client area. Metric queries return the same constants, apart from the screen
 * size, which comes from the display mode.
 */
#include "platform/window/window_metrics.h"

#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

enum {
    CAPTION_HEIGHT = 19,
    SMALL_CAPTION_HEIGHT = 15,
    MENU_HEIGHT = 19,
    BORDER = 1,
    FIXED_FRAME = 3,
    SIZING_FRAME = 4,
    CLIENT_EDGE = 2,
};

void WindowBorders(uint32_t style, uint32_t exStyle, OsRect* borders) {
    // The outer frame: a static edge alone is one pixel; a dialog frame, a
    // modal frame or a sizing frame start at two.
    int frame = 0;
    // A static edge counts as one pixel only when the dialog modal frame is not also set.
    if ((exStyle & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) == WS_EX_STATICEDGE) {
        frame = BORDER;
    } else if ((exStyle & WS_EX_DLGMODALFRAME) || (style & (WS_THICKFRAME | WS_DLGFRAME))) {
        frame = 2;
    }
    // A sizing frame adds the difference between the sizing and fixed frames, 4 - 3 = 1. With
    // WS_BORDER also set, WS_THICKFRAME gives a frame of 2 + 1 + 1 = 4.
    if (style & WS_THICKFRAME) frame += SIZING_FRAME - FIXED_FRAME;
    if ((style & (WS_BORDER | WS_DLGFRAME)) || (exStyle & WS_EX_DLGMODALFRAME)) frame += BORDER;
    if (exStyle & WS_EX_CLIENTEDGE) frame += CLIENT_EDGE;
    borders->left = frame;
    borders->right = frame;
    borders->bottom = frame;
    borders->top = frame;
    // The caption is added only when every WS_CAPTION bit is set.
    if ((style & WS_CAPTION) == WS_CAPTION) {
        borders->top += (exStyle & WS_EX_TOOLWINDOW) ? SMALL_CAPTION_HEIGHT : CAPTION_HEIGHT;
    }
}

int OsAdjustWindowRectEx(OsRect* rect, uint32_t style, int hasMenu, uint32_t exStyle) {
    if (rect == nullptr) return 0;
    OsRect borders;
    WindowBorders(style, exStyle, &borders);
    rect->left -= borders.left;
    // The menu bar adds only to the top, above the caption.
    rect->top -= borders.top + (hasMenu ? MENU_HEIGHT : 0);
    rect->right += borders.right;
    rect->bottom += borders.bottom;
    return 1;
}

int OsGetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        // The screen size needs SDL video started; 0 is returned when it cannot start.
        if (EnsureWindowSystem() != 0) return 0;
        OsDisplayModeRecord mode;
        CurrentDisplayMode(&mode);
        return index == SM_CXSCREEN ? mode.width : mode.height;
    }
    case SM_CYCAPTION: return CAPTION_HEIGHT;
    case SM_CYSMCAPTION: return SMALL_CAPTION_HEIGHT;
    case SM_CYMENU: return MENU_HEIGHT;
    case SM_CXBORDER:
    case SM_CYBORDER: return BORDER;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return FIXED_FRAME;
    case SM_CXFRAME:
    case SM_CYFRAME: return SIZING_FRAME;
    case SM_CXEDGE:
    case SM_CYEDGE: return CLIENT_EDGE;
    default: return 0;
    }
}
