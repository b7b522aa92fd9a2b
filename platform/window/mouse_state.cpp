/*
 * Keeps the mouse record in the shared window-system state. Event handling calls the Update and
 * Add functions to record position, accumulated motion, buttons and wheel, and readers take
 * snapshots under the lock. The Take functions also zero what they return, so motion and edges
 * accumulate between takes.
 */
#include "platform/window/mouse_state.h"

#include "platform/window/window_internal.h"

int OsGetMouseClientPosition(OsWindow* window, int* x, int* y) {
    WindowSystemLock();
    // A position is given only for the live window the mouse was last reported over; any other
    // window gets -1 and untouched outputs.
    int seen = window != nullptr && LiveWindow(window) == window && g_windowSystem.mouse.window == window;
    if (seen) {
        if (x != nullptr) *x = g_windowSystem.mouse.x;
        if (y != nullptr) *y = g_windowSystem.mouse.y;
    }
    WindowSystemUnlock();
    return seen ? 0 : -1;
}

uint32_t OsGetMouseButtons(void) {
    WindowSystemLock();
    uint32_t buttons = g_windowSystem.mouse.buttons;
    WindowSystemUnlock();
    return buttons;
}

void OsTakeMouseMotion(int* dx, int* dy, int* wheel) {
    MouseRecord* mouse = &g_windowSystem.mouse;
    WindowSystemLock();
    if (dx != nullptr) *dx = mouse->motionX;
    if (dy != nullptr) *dy = mouse->motionY;
    if (wheel != nullptr) *wheel = mouse->wheel;
    mouse->motionX = mouse->motionY = mouse->wheel = 0;
    WindowSystemUnlock();
}

void OsTakeMouseButtonEdges(uint32_t* pressed, uint32_t* released) {
    MouseRecord* mouse = &g_windowSystem.mouse;
    WindowSystemLock();
    if (pressed != nullptr) *pressed = mouse->pressed;
    if (released != nullptr) *released = mouse->released;
    mouse->pressed = mouse->released = 0;
    WindowSystemUnlock();
}

void UpdateMousePosition(OsWindow* window, int x, int y, int dx, int dy) {
    MouseRecord* mouse = &g_windowSystem.mouse;
    WindowSystemLock();
    mouse->window = window;
    mouse->x = x;
    mouse->y = y;
    mouse->motionX += dx;
    mouse->motionY += dy;
    WindowSystemUnlock();
}

void UpdateMouseButton(uint32_t button, int down) {
    MouseRecord* mouse = &g_windowSystem.mouse;
    WindowSystemLock();
    if (down) {
        // Only bits not already held become press edges: with buttons 0b01 held, pressing 0b11
        // records 0b10.
        mouse->pressed |= button & ~mouse->buttons;
        mouse->buttons |= button;
    } else {
        // Releasing a button that is not held records no edge.
        mouse->released |= button & mouse->buttons;
        mouse->buttons &= ~button;
    }
    WindowSystemUnlock();
}

void AddMouseWheel(int notches) {
    WindowSystemLock();
    // Each notch adds OS_WHEEL_DELTA; up and down notches cancel until the next take.
    g_windowSystem.mouse.wheel += notches * OS_WHEEL_DELTA;
    WindowSystemUnlock();
}
