// Placeholder until the input devices land: there is no device to take again
// and no joypad to vibrate.
#include "framework/input/input_activation.h"

void ReacquireInput(void) {}

void UpdateJoypadEffects(void) {}

void UpdateJoypadVibration(void) {}
