// What the window procedure asks of the screen control when the window is
// painted or moved.
#pragma once

// The current draw target (-2 back screen, -4 front screen, or a graphic).
int GetDrawTarget(void);
// Shows a client rectangle again from the back buffer.
void ShowBackScreenArea(int left, int top, int right, int bottom);
// SetDrawRegion once more with the values last asked for.
void ReapplyDrawRegion(void);
