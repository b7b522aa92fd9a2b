// The input steps the window procedure and the message pump run.
#pragma once

#include <cstdint>

// Takes the devices again after the main window's activation changed.
void ReacquireInput(void);
// Keeps the joypads' force-feedback effects in step after an activation change.
void UpdateJoypadEffects(void);
// Run by every pass of the message pump.
void UpdateJoypadVibration(void);

// The input subsystem's two private window messages: wParam 1 sets the
// message's flag, any other value clears it.
enum { WM_INPUT_FLAG_FIRST = 0x46F, WM_INPUT_FLAG_SECOND = 0x470 };
void SetInputMessageFlag(uint32_t message, uintptr_t wParam);
int GetInputMessageFlag(uint32_t message);
