// Sound device start-up and shutdown: the steps the sound subsystem fills in
// later.
#include "framework/sound/sound_device.h"

int StartSoundDevice(void) { return 0; }

int EndSoundDevice(void) { return 0; }
