// The input steps the window procedure and the message pump run.
#pragma once

// Takes the devices again after the main window's activation changed.
void ReacquireInput(void);
// Keeps the joypads' force-feedback effects in step after an activation change.
void UpdateJoypadEffects(void);
// Run by every pass of the message pump.
void UpdateJoypadVibration(void);
