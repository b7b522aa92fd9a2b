// The message pump behind the public PumpMessages entry.
#pragma once

#include <cstdint>

#include "platform/window/window_types.h"
#include "zavik/zavik.h"

// One call of message processing without the framework lock; 0 to go on,
// -1 once the program is to end.
int PumpMessagesBody(void);
// The service each pump runs after dispatching (the joypads' vibration),
// handed down by the start-up; none until then.
void SetPumpService(void (*service)(void));
// What the public PumpMessages runs after its messages, as the frame ends
// (the input edges), handed down by the start-up; none until then.
void SetFrameEndService(void (*service)(void));
// PumpMessages for the framework's own waits: the messages are handled but
// the program's frame goes on, so its key presses stay for its next frame.
int PumpMessagesInFrame(void);

