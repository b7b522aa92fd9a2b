// Input start-up and shutdown: the steps the input subsystem fills in later.
#include "framework/input/input_devices.h"

int InitInput(void) { return 0; }

int EndInput(void) { return 0; }
