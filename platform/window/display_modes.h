// The display's modes. The desktop mode is what the display runs; a program
// may switch the mode it works in to one of the listed modes and back, which
// sends WM_DISPLAYCHANGE to the top-level windows (wParam = bits per pixel,
// lParam = width in the low word, height in the high word). The mode a
// program switched to is what the screen metrics report until it switches
// back. Bits per pixel are bytes per pixel x 8 (a depth-24 X server keeps 32-bit
// pixels and counts as 32); a refresh rate the display does not tell is 60.
#pragma once

#include <cstdint>

struct OsDisplayMode {
    int width, height, bitsPerPixel, refreshRate;
};

enum : uint32_t { ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu, ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu };
enum : uint32_t { CDS_TEST = 0x2, CDS_FULLSCREEN = 0x4 };
enum { DISP_CHANGE_SUCCESSFUL = 0, DISP_CHANGE_FAILED = -1, DISP_CHANGE_BADMODE = -2 };

// Mode number index (0, 1, ...), or ENUM_CURRENT_SETTINGS (the mode in use)
// or ENUM_REGISTRY_SETTINGS (the desktop). 1 when the mode exists.
int OsEnumDisplaySettings(uint32_t index, OsDisplayMode* mode);
// mode null: back to the desktop mode. A mode matches a listed one by width,
// height and bits per pixel (a refresh rate of 0 matches any). CDS_TEST only
// checks. Returns DISP_CHANGE_SUCCESSFUL or DISP_CHANGE_BADMODE.
int OsChangeDisplaySettings(const OsDisplayMode* mode, uint32_t flags);

// What GetDeviceCaps tells of the screen.
enum { HORZRES = 8, VERTRES = 10, BITSPIXEL = 12, PLANES = 14, VREFRESH = 116 };
int OsGetScreenCaps(int index);
