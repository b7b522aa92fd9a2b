#include "platform/window/video_driver_choice.h"

// SDL's own order starts with the system's windows: nothing to steer.
void ChooseDefaultVideoDriver(void) {}
