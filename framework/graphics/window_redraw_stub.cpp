// Placeholder until the screen control lands: start-up leaves the front
// screen as the draw target, and there is no back buffer or draw area yet.
#include "framework/graphics/window_redraw.h"

int GetDrawTarget(void) { return -4; }

void ShowBackScreenArea(int, int, int, int) {}

void ReapplyDrawRegion(void) {}
