/*
 * Maps the window style index setting to a row of the table, which holds basic and extended styles
 * for windowed mode and for full screen.
 */
#include "framework/window/window_style_table.h"

#include "framework/core/system_state.h"
#include "platform/window/window_constants.h"

// 0x80CA0000 = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
// 0x300 = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE; full screen is a WS_POPUP with
// WS_EX_TOPMOST.
const WindowStyleRow WindowStyleTable[WINDOW_STYLE_ROWS] = {
    {0x80CA0000u, 0x300, 0x80000000u, 0x8},
    {0x80080000u, 0x300, 0x80000000u, 0x8},
    {0x80080000u, 0x0, 0x80000000u, 0x8},
    {0x80CA0000u, 0x80, 0x80000000u, 0x8},
    {0x80080000u, 0x80, 0x80000000u, 0x8},
    {0x80C80000u, 0x100, 0x80000000u, 0x8},
    {0x80CA0000u, 0x300, 0x80000000u, 0x8},
    {0x80CB0000u, 0x300, 0x80000000u, 0x8},
    {0x81CB0000u, 0x300, 0x80000000u, 0x8},
    {0x80CA0000u, 0x100, 0x80000000u, 0x8},
};

const WindowStyleRow* CurrentWindowStyleRow(void) {
    // The index is read fresh on each call, so a changed setting takes effect the next time a
    // style is applied.
    int index = g_System.settings.windowStyleIndex;
    return &WindowStyleTable[index >= 0 && index < WINDOW_STYLE_ROWS ? index : 0];
}

uint32_t WindowedStyle(void) {
    // styleApplied decides only the WS_VISIBLE bit; every other bit comes from the row unchanged.
    return CurrentWindowStyleRow()->windowedStyle | (g_System.window.styleApplied ? WS_VISIBLE : 0u);
}
