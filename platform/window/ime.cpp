/*
 * Sets a live window's input-method flag under the lock, then has ApplyImeState bring the
 * display's text input in line.
 */
#include "platform/window/ime.h"

#include "platform/window/window_internal.h"

int OsEnableIme(OsWindow* window, int enable) {
    WindowSystemLock();
    int previous = 0;
    if (LiveWindow(window) != nullptr) {
        previous = window->imeEnabled;
        window->imeEnabled = enable ? 1 : 0;
        ApplyImeState();
    }
    WindowSystemUnlock();
    return previous;
}
