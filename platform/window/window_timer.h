// Window timers: WM_TIMER with the timer id comes through the window's queue
// each time the period has passed and the queue has nothing more urgent.
// Periods below USER_TIMER_MINIMUM are raised to it.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// Starts or restarts timer id of the window. Returns the id, 0 on failure
// (so a timer of id 0 gives 0 either way).
uintptr_t OsSetTimer(OsWindow* window, uintptr_t id, uint32_t elapse);
// 1 when the timer existed.
int OsKillTimer(OsWindow* window, uintptr_t id);
