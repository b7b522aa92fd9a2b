// The message pump behind the public PumpMessages entry.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"

// One call of message processing without the framework lock; 0 to go on,
// -1 once the program is to end.
int PumpMessagesBody(void);
// The service each pump runs after dispatching (the joypads' vibration),
// handed down by the start-up; none until then.
void SetPumpService(void (*service)(void));
// Pumps messages while the window is inactive (returns at once without a window).
void WaitWhileInactive(void);

