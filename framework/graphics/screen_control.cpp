// Draw target, clearing and presentation: the public entries the screen
// control fills in later. Without a started device there is nothing to draw on.
#include "zavik/zavik.h"

int SetDrawTarget(int) { return -1; }

int ClearDrawTarget(void) { return 0; }

int PresentScreen(void) { return -1; }
