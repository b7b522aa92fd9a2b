// The mouse as the window system saw it: kept from the display's mouse
// events while they are turned into messages (OsPeekMessage on the window
// system's thread), so motion and clicks pushed by a test and real pointer
// events behave the same, as the key tables do.
#pragma once

#include <cstdint>

struct OsWindow;

// Mouse buttons, as DirectInput's mouse numbers them.
enum : uint32_t {
    OS_MOUSE_LEFT = 0x01,
    OS_MOUSE_RIGHT = 0x02,
    OS_MOUSE_MIDDLE = 0x04,
    OS_MOUSE_X1 = 0x08,
    OS_MOUSE_X2 = 0x10,
};
// One notch of the wheel (Windows' WHEEL_DELTA).
enum { OS_WHEEL_DELTA = 120 };

// Where the pointer was last seen over window, in its client coordinates.
// 0, or -1 when it has not been seen over that window since it was made.
int OsGetMouseClientPosition(OsWindow* window, int* x, int* y);
// The OS_MOUSE_* bits of the buttons held now.
uint32_t OsGetMouseButtons(void);
// The motion and the wheel's turn (OS_WHEEL_DELTA per notch, positive away
// from the user) gathered since the last call; the call takes them.
void OsTakeMouseMotion(int* dx, int* dy, int* wheel);
// The OS_MOUSE_* bits of the buttons that went down and of those that went
// up since the last call; the call takes them. Each may be null.
void OsTakeMouseButtonEdges(uint32_t* pressed, uint32_t* released);
