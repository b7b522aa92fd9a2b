/*
 * Keeps window timers in the fixed table of OS_MAX_TIMERS slots in g_windowSystem, each slot keyed
 * by window and id. Setting a timer under the window-system lock reuses the slot of the same
 * window and id, or else the first free one, and records its period and its due time taken from
 * OsMultimediaTime. Killing a timer clears its slot, and KillWindowTimers clears every slot a
 * window holds.
 */
#include "platform/window/window_timer.h"

#include "platform/os/clock.h"
#include "platform/window/window_constants.h"
#include "platform/window/window_internal.h"

uintptr_t OsSetTimer(OsWindow* window, uintptr_t id, uint32_t elapse) {
    WindowSystemLock();
    if (LiveWindow(window) == nullptr) {
        WindowSystemUnlock();
        return 0;
    }
    // A period of 0 becomes USER_TIMER_MINIMUM, so a timer can never come due on every pass.
    if (elapse < USER_TIMER_MINIMUM) elapse = USER_TIMER_MINIMUM;
    // Capped like the system's timers, so the due time never wraps past now.
    if (elapse > 0x7FFFFFFF) elapse = 0x7FFFFFFF;
    OsTimer* slot = nullptr;
    // The same window and id take their old slot back, so setting a timer again restarts it and
    // never gives it a second slot.
    for (int i = 0; i < OS_MAX_TIMERS && slot == nullptr; ++i) {
        OsTimer* timer = &g_windowSystem.timers[i];
        if (timer->used && timer->window == window && timer->id == id) slot = timer;
    }
    for (int i = 0; i < OS_MAX_TIMERS && slot == nullptr; ++i) {
        if (!g_windowSystem.timers[i].used) slot = &g_windowSystem.timers[i];
    }
    // Stays 0 when every slot is in use.
    uintptr_t result = 0;
    if (slot != nullptr) {
        slot->used = 1;
        slot->window = window;
        slot->id = id;
        slot->elapse = elapse;
        slot->due = OsMultimediaTime() + elapse;
        result = id;
    }
    WindowSystemUnlock();
    return result;
}

int OsKillTimer(OsWindow* window, uintptr_t id) {
    WindowSystemLock();
    int result = 0;
    // The scan does not stop at the first match, so no slot of that window and id is left behind.
    for (int i = 0; i < OS_MAX_TIMERS; ++i) {
        OsTimer* timer = &g_windowSystem.timers[i];
        if (timer->used && timer->window == window && timer->id == id) {
            timer->used = 0;
            result = 1;
        }
    }
    WindowSystemUnlock();
    return result;
}

// Clears every slot the window holds, whatever its id.
void KillWindowTimers(OsWindow* window) {
    for (int i = 0; i < OS_MAX_TIMERS; ++i) {
        if (g_windowSystem.timers[i].used && g_windowSystem.timers[i].window == window) g_windowSystem.timers[i].used = 0;
    }
}
