// The window styles of each window style index, windowed and full screen.
#pragma once

#include <cstdint>

struct WindowStyleRow {
    uint32_t windowedStyle, windowedExStyle;
    uint32_t fullScreenStyle, fullScreenExStyle;
};

enum { WINDOW_STYLE_ROWS = 10 };
extern const WindowStyleRow WindowStyleTable[WINDOW_STYLE_ROWS];

// The row of the current window style index (row 0 for an index outside
// the table).
const WindowStyleRow* CurrentWindowStyleRow(void);
// The windowed style of the row, with WS_VISIBLE once the style is applied.
uint32_t WindowedStyle(void);
