// System-wide switches of the window system, read and set like
// SystemParametersInfo: the screen saver and the foreground lock time-out.
// The display lets any program raise its window, so the time-out (0 at
// start) is only kept for whoever reads it back.
#pragma once

#include <cstdint>

enum : uint32_t {
    SPI_GETSCREENSAVEACTIVE = 0x0010,   // pvParam: int* receiving 1 or 0
    SPI_SETSCREENSAVEACTIVE = 0x0011,   // uiParam: 1 allows the screen saver, 0 keeps it off
    SPI_GETFOREGROUNDLOCKTIMEOUT = 0x2000,  // pvParam: uint32_t* receiving milliseconds
    SPI_SETFOREGROUNDLOCKTIMEOUT = 0x2001,  // pvParam: the milliseconds themselves
};
enum : uint32_t { SPIF_UPDATEINIFILE = 0x1, SPIF_SENDCHANGE = 0x2 };

// 1 on success, 0 for an action the window system does not know or a
// missing output pointer.
int OsSystemParametersInfo(uint32_t action, uint32_t uiParam, void* pvParam, uint32_t flags);
