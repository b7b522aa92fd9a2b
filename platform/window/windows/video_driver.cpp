#include "platform/window/window_internal.h"

// SDL's own Windows driver is its first choice already; naming another
// (x11) would fail and leave the program on the offscreen driver, with no
// window on the screen.
void ChooseVideoDriver(void) {}
