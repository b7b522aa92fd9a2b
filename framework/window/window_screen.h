// What the window asks of the screen it shows: its size, the draw area again
// after a move, and a rebuild when the window mode switches. The screen
// belongs to graphics, above this layer, so the start-up hands these calls
// down; until then the screen is the default 640 x 480 and nothing is
// rebuilt.
#pragma once

struct WindowScreenCalls {
    int (*querySize)(int* width, int* height);
    void (*reapplyDrawRegion)(void);
    // Rebuilds the screen in the window mode now set; 0, or -1.
    int (*rebuild)(void);
};
void SetWindowScreenCalls(const WindowScreenCalls* calls);

void WindowScreenSize(int* width, int* height);
void ReapplyScreenDrawRegion(void);
int RebuildScreenForWindowMode(void);
